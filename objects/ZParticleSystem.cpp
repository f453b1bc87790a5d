/*
 * Runs one emitter over a fixed pool of particle slots. Setup sizes the pool and must come before
 * Emit; Update turns the kind's rate into births through Emit and then moves everything with Step,
 * and Draw shows what is visible. The pool, the living count and the age of each slot belong
 * together: an age below zero marks a free slot, and living must equal the number of the others.
 */
#include "objects/ZParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "devices/ZVideoDevice.h"
#include "foundation/ZRandom.h"
#include "render/ZWorldQuad.h"

namespace {

// Replaces NaN and both infinities, which would otherwise spread into every later position.
float Finite(float v, float fallback) {
    return std::isfinite(v) ? v : fallback;
}

// Two unit vectors perpendicular to d and to each other.
void Perpendiculars(const float* d, float* a, float* b) {
    // The helper axis is y, or x when d lies close to y, since the cross product with a nearly
    // parallel vector has almost no length to divide by. For d = (0, 1, 0) the helper is (1, 0,
    // 0), giving a = (0, 0, -1) and b = (-1, 0, 0).
    const float helper[3] = {std::fabs(d[1]) < 0.9f ? 0.0f : 1.0f,
                             std::fabs(d[1]) < 0.9f ? 1.0f : 0.0f, 0.0f};
    a[0] = d[1] * helper[2] - d[2] * helper[1];
    a[1] = d[2] * helper[0] - d[0] * helper[2];
    a[2] = d[0] * helper[1] - d[1] * helper[0];
    float len = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    for (int k = 0; k < 3; ++k)
        a[k] /= len;
    // Needs no normalising: d and a are perpendicular unit vectors, so their cross product has
    // length 1 already.
    b[0] = d[1] * a[2] - d[2] * a[1];
    b[1] = d[2] * a[0] - d[0] * a[2];
    b[2] = d[0] * a[1] - d[1] * a[0];
}

} // namespace

// Null pointers select defaults: origin 0, direction up and half extents of 32. Calling it again
// drops all particles of the earlier setup.
void ZParticleSystem::Setup(const ZParticleKind& k, const float* position, const float* dir,
                            const float* box, float scale) {
    kind = k;
    // At least one slot, so that the remainder by the pool size in Emit has a nonzero divisor.
    particles.assign(size_t(std::clamp(kind.capacity, 1, ZParticleKinds::kMaxParticles)),
                     ZParticle{});
    living = 0;
    nextFree = 0;
    pending = 0.0f;
    for (int a = 0; a < 3; ++a) {
        origin[a] = position ? Finite(position[a], 0.0f) : 0.0f;
        direction[a] = dir ? Finite(dir[a], 0.0f) : (a == 1 ? 1.0f : 0.0f);
        halfBox[a] = box ? std::clamp(Finite(std::fabs(box[a]), 32.0f), 0.0f, 100000.0f) : 32.0f;
    }
    const float len = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] +
                                direction[2] * direction[2]);
    // A direction with almost no length cannot be normalised, so it becomes straight up.
    if (len > 1e-6f) {
        for (float& c : direction)
            c /= len;
    } else {
        direction[0] = direction[2] = 0.0f;
        direction[1] = 1.0f;
    }
    sizeScale = std::clamp(Finite(scale, 1.0f), 0.0f, 1000.0f);
}

void ZParticleSystem::Box(float out[6]) const {
    for (int a = 0; a < 3; ++a) {
        out[a] = origin[a] - halfBox[a];
        out[3 + a] = origin[a] + halfBox[a];
    }
}

bool ZParticleSystem::Inside(const float* p) const {
    // Written as a negated comparison so that a NaN coordinate counts as outside and Step ends
    // that particle. The faces of the box belong to it.
    for (int a = 0; a < 3; ++a)
        if (!(std::fabs(p[a] - origin[a]) <= halfBox[a]))
            return false;
    return true;
}

bool ZParticleSystem::Emit(ZRandom& random) {
    if (living >= int32_t(particles.size()))
        return false;
    // The next dead slot, searched round from where the last one was found.
    size_t i = nextFree;
    // Ends only because a free slot exists, which the living count above has just established. A
    // count that is too low would make this loop run forever when the pool is full.
    while (particles[i].age >= 0.0f)
        i = (i + 1) % particles.size();
    nextFree = (i + 1) % particles.size();
    const float* v = kind.values;
    // Maps a draw of 0 to -range, 0.5 to 0 and 1 to +range.
    auto spread = [&](float range) { return range * (2.0f * random.NextFloat() - 1.0f); };
    ZParticle& p = particles[i];
    const float jitter[3] = {v[ZParticleKind::kJitterX], v[ZParticleKind::kJitterY],
                             v[ZParticleKind::kJitterZ]};
    for (int a = 0; a < 3; ++a) {
        // Limited to the box, so that a particle does not start outside it and die in its first
        // step.
        const float j = std::min(std::fabs(jitter[a]), halfBox[a]);
        p.position[a] = origin[a] + spread(j);
        p.previous[a] = p.position[a];
    }
    // A direction within the spread angle of the emitter's direction.
    float side[3], other[3];
    Perpendiculars(direction, side, other);
    const float tilt = std::fabs(v[ZParticleKind::kSpread]) * random.NextFloat();
    const float turn = 6.2831853f * random.NextFloat();
    const float speed =
        v[ZParticleKind::kSpeed] + v[ZParticleKind::kSpeedRange] * random.NextFloat();
    // Direction, side and other are perpendicular unit vectors, so the velocity has the length of
    // speed whatever the angles. A tilt of 0 gives the direction itself; turn swings the tilted
    // vector around it.
    for (int a = 0; a < 3; ++a)
        p.velocity[a] =
            speed * (direction[a] * std::cos(tilt) +
                     std::sin(tilt) * (side[a] * std::cos(turn) + other[a] * std::sin(turn)));
    const float colourRange = v[ZParticleKind::kColourRange];
    for (int c = 0; c < 3; ++c) {
        p.colour[c] = std::clamp(v[ZParticleKind::kRed + c] + spread(colourRange), 0.0f, 1.0f);
        p.colourRate[c] = v[ZParticleKind::kRedRate + c];
    }
    p.alpha = std::clamp(v[ZParticleKind::kAlpha], 0.0f, 1.0f);
    p.alphaRate = v[ZParticleKind::kAlphaRate];
    p.size = std::max(0.0f,
                      v[ZParticleKind::kSize] + v[ZParticleKind::kSizeRange] * random.NextFloat()) *
             sizeScale;
    // The growth rate is scaled like the size, so a larger emitter keeps the same proportions over
    // time.
    p.sizeRate = v[ZParticleKind::kSizeRate] * sizeScale;
    p.gravity = v[ZParticleKind::kGravity];
    p.gravityRate = v[ZParticleKind::kGravityRate];
    p.age = 0.0f;
    p.life = std::max(0.01f,
                      v[ZParticleKind::kLife] + v[ZParticleKind::kLifeRange] * random.NextFloat());
    ++living;
    return true;
}

// The negated test also turns away a NaN dt.
void ZParticleSystem::Update(float dt, ZRandom& random) {
    if (!(dt > 0.0f) || particles.empty())
        return;
    // At most one full system per update, whatever the rate asks for.
    pending = std::min(pending + std::max(0.0f, kind.values[ZParticleKind::kRate]) * dt,
                       float(particles.size()));
    while (pending >= 1.0f && Emit(random))
        pending -= 1.0f;
    // While the pool is full the debt does not pile up, otherwise a burst would follow as soon as
    // slots came free.
    if (living >= int32_t(particles.size()))
        pending = std::min(pending, 1.0f);
    // Particles born above are moved by the full dt as well.
    Step(dt);
}

void ZParticleSystem::Step(float dt) {
    if (!(dt > 0.0f))
        return;
    for (ZParticle& p : particles) {
        if (p.age < 0.0f)
            continue;
        p.age += dt;
        // Marking a slot dead and lowering the count must go together, here and at the box test
        // below.
        if (p.age >= p.life) {
            p.age = -1.0f;
            --living;
            continue;
        }
        float next[3];
        // Uses the velocity from before this step's gravity, and the result is stored only if it
        // lies in the box.
        for (int a = 0; a < 3; ++a)
            next[a] = p.position[a] + dt * p.velocity[a];
        // A particle leaving the emitter's box dies where it is.
        if (!Inside(next)) {
            p.age = -1.0f;
            --living;
            continue;
        }
        std::copy(p.position, p.position + 3, p.previous);
        std::copy(next, next + 3, p.position);
        // A positive factor pulls down along y: factor 1 and dt 0.1 change the velocity by -0.98.
        p.velocity[1] += dt * (-kGravity * p.gravity);
        // Colour, alpha and size may run out of range here; Draw clamps or skips them. A particle
        // faded to nothing still holds its slot until its life ends.
        for (int c = 0; c < 3; ++c)
            p.colour[c] += dt * p.colourRate[c];
        p.alpha += dt * p.alphaRate;
        p.size += dt * p.sizeRate;
        p.gravity += dt * p.gravityRate;
    }
}

void ZParticleSystem::Draw(ZView* view, int32_t texture) const {
    if (!view || living <= 0)
        return;
    uint32_t flags = ZGlowDrawFlags(texture);
    // Swaps only the blend bits and keeps the other flags.
    if (kind.blend == 1)
        flags = (flags & ~ZDraw::BlendMask) | ZDraw::Blend(ZDraw::BlendAlpha);
    for (const ZParticle& p : particles) {
        if (p.age < 0.0f || !(p.size > 0.0f) || !(p.alpha > 0.0f))
            continue;
        auto byte = [](float v) { return uint32_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
        // Added light has no alpha of its own: the alpha darkens the colour instead.
        const float k = kind.blend == 1 ? 1.0f : std::clamp(p.alpha, 0.0f, 1.0f);
        // Packed as alpha, red, green, blue from the top byte down. With alpha 0.5 and red 0.8,
        // additive drawing gives a red byte of 102, alpha blending 204.
        const uint32_t colour = byte(p.alpha) << 24 | byte(k * p.colour[0]) << 16 |
                                byte(k * p.colour[1]) << 8 | byte(k * p.colour[2]);
        ZDrawTurnedSprite(view, p.position, 0.5f * p.size, 0.0f, colour, flags);
    }
}
