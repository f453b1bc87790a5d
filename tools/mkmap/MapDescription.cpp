/*
 * Reads the line-based map text into a MapDescription and refuses it at the first mistake.
 * ParseDescription goes through the lines once: a header in brackets closes the previous section
 * and opens a new one, and each key = value line fills the newest entry of that section. The small
 * readers above it check numbers, boxes and names. Doors and stairs are held back, the stairs
 * until their section closes and StepRooms can turn them into rooms, the doors until the end.
 * References to textures are checked last, so a texture may be defined after its first use.
 */
#include "tools/mkmap/MapDescription.h"

#include <cctype>
#include <cstdlib>
#include <sstream>

namespace mkmap {

namespace {

// Carriage returns count as blanks, so files with Windows line ends read the same. A blank text
// gives an empty string.
std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos)
        return "";
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// Reads exactly count numbers; false on a missing, extra or malformed one.
bool Numbers(const std::string& text, float* out, int count) {
    const char* p = text.c_str();
    for (int i = 0; i < count; ++i) {
        char* end = nullptr;
        double v = std::strtod(p, &end);
        // strtod leaves end at p when it finds no number. The range check comes before the
        // narrowing to float.
        if (end == p || v < -32000.0 || v > 32000.0)
            return false;
        out[i] = float(v);
        p = end;
    }
    // Trailing blanks are allowed, and anything else is an extra. With count 3, "1 2 3 4" stops at
    // the 4 and fails.
    while (*p == ' ' || *p == '\t')
        ++p;
    return *p == 0;
}

bool Integers(const std::string& text, int* out, int count) {
    float f[4];
    // The count is checked first because f holds four values.
    if (count > 4 || !Numbers(text, f, count))
        return false;
    for (int i = 0; i < count; ++i) {
        out[i] = int(f[i]);
        // A fraction does not survive the round trip: 2.5 becomes 2 and is refused. Whole numbers
        // within the range of Numbers are exact as floats.
        if (float(out[i]) != f[i])
            return false;
    }
    return true;
}

// Expects the three lower coordinates and then the three upper ones. Their order is left to
// ValidBox.
bool ReadBox(const std::string& text, Box& b) {
    float v[6];
    if (!Numbers(text, v, 6))
        return false;
    for (int k = 0; k < 3; ++k) {
        b.mins[k] = v[k];
        b.maxs[k] = v[3 + k];
    }
    return true;
}

// With flatAllowed the box must have exactly one axis of zero thickness, as a panel does;
// otherwise it may have none. The box 0 0 0 64 0 64 is flat on y and passes only as a panel.
bool ValidBox(const Box& b, bool flatAllowed) {
    int flat = 0;
    for (int k = 0; k < 3; ++k) {
        if (b.mins[k] > b.maxs[k] || b.mins[k] < -MaxCoordinate || b.maxs[k] > MaxCoordinate)
            return false;
        flat += b.mins[k] == b.maxs[k];
    }
    return flatAllowed ? flat == 1 : flat == 0;
}

bool InRange(const float* p) {
    for (int k = 0; k < 3; ++k)
        if (p[k] < -MaxCoordinate || p[k] > MaxCoordinate)
            return false;
    return true;
}

// Names go into 16-byte lump names and must not need quoting in the entity text.
bool ValidName(const std::string& name) {
    if (name.empty() || name.size() > 15)
        return false;
    // The cast is needed because isalnum is undefined for negative char values.
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'))
            return false;
    return true;
}

// Group names end up quoted in the entity text; bytes of two-byte characters pass as they are.
bool ValidGroup(const std::string& name) {
    // The limit counts bytes, so a name made of two-byte characters can have at most 11.
    if (name.empty() || name.size() > 22)
        return false;
    for (char c : name) {
        unsigned char b = static_cast<unsigned char>(c);
        if (!(b >= 0x80 || std::isalnum(b) || c == '_' || c == '-'))
            return false;
    }
    return true;
}

// Sets the axis and sense in which the stairs climb. An unknown word leaves them untouched.
bool ReadDirection(const std::string& value, Stairs& stairs) {
    static const struct {
        const char* word;
        int axis, sign;
    } kDirections[] = {{"+x", 0, 1}, {"-x", 0, -1}, {"+y", 1, 1}, {"-y", 1, -1}};
    for (const auto& d : kDirections)
        if (value == d.word) {
            stairs.axis = d.axis;
            stairs.sign = d.sign;
            return true;
        }
    return false;
}

} // namespace

// Makes one room per step, with a rising floor under a common ceiling. For x 0 to 64, 4 steps and
// a rise of 32, the first room spans 0 to 16 with its floor 8 up, and the last 48 to 64 with its
// floor 32 up. The step count must be at least 1, which closeSection checks before calling.
std::vector<Space> StepRooms(const Stairs& stairs) {
    std::vector<Space> rooms;
    const int a = stairs.axis;
    const float run = (stairs.box.maxs[a] - stairs.box.mins[a]) / float(stairs.steps);
    const float height = stairs.rise / float(stairs.steps);
    for (int k = 0; k < stairs.steps; ++k) {
        Space step;
        step.name = stairs.name + "_" + std::to_string(k + 1);
        step.box = stairs.box;
        if (stairs.sign > 0) {
            step.box.mins[a] = stairs.box.mins[a] + run * float(k);
            // The last step takes the box's own edge instead of a computed one, so rounding cannot
            // leave a thin gap or overlap there.
            step.box.maxs[a] = k + 1 == stairs.steps ? stairs.box.maxs[a]
                                                     : stairs.box.mins[a] + run * float(k + 1);
        } else {
            // Stairs climbing towards the negative end are laid out from the upper edge downwards,
            // so step 1 is still the lowest.
            step.box.maxs[a] = stairs.box.maxs[a] - run * float(k);
            step.box.mins[a] = k + 1 == stairs.steps ? stairs.box.mins[a]
                                                     : stairs.box.maxs[a] - run * float(k + 1);
        }
        // Even the first step is one height above the base, and the last reaches the full rise.
        // Since the rise is less than the box height, that room still has space under the ceiling.
        step.box.mins[2] = stairs.box.mins[2] + height * float(k + 1);
        step.floor = stairs.floor;
        step.wall = stairs.wall;
        step.ceiling = stairs.ceiling;
        rooms.push_back(step);
    }
    return rooms;
}

// Returns null for an unknown name. The pointer leads into the textures vector and is invalid once
// another texture is added.
const TextureDef* MapDescription::FindTexture(const std::string& name) const {
    for (const TextureDef& t : textures)
        if (t.name == name)
            return &t;
    return nullptr;
}

// Starts from an empty description and leaves it partly filled when it fails. Errors found while
// reading carry a line number; the checks of names and groups at the end do not.
bool ParseDescription(const std::string& text, MapDescription& out, std::string& error) {
    out = MapDescription{};
    // None lasts until the first header. A key before that matches no branch and is refused as
    // unknown.
    enum Section {
        None,
        Map,
        Texture,
        Room,
        Door,
        PanelSection,
        LightSection,
        Start,
        StairsSection
    } section = None;
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(lineNo) + ": " + why;
        return false;
    };
    // Kept apart so that doors come after the rooms and stair steps in the final list, wherever
    // they stand in the text.
    std::vector<Space> doors;
    Stairs stairs;
    bool boxGiven = false;
    // Stairs being read are not included; their steps are counted when the section closes.
    auto boxesSoFar = [&] { return out.spaces.size() + doors.size() + out.panels.size(); };
    // Finishes the section that is ending. Stairs become rooms here because their keys may come in
    // any order, so the full set is known only at the next header or the end of the text.
    auto closeSection = [&]() -> bool {
        if ((section == Room || section == Door || section == PanelSection ||
             section == StairsSection) &&
            !boxGiven)
            return fail("the section above has no box");
        if (section != StairsSection)
            return true;
        if (stairs.steps < 1 || stairs.steps > MaxSteps)
            return fail("the stairs above need 'steps' from 1 to " + std::to_string(MaxSteps));
        // Written as a negation so that a NaN is refused as well.
        if (!(stairs.rise > 0) || stairs.rise >= stairs.box.maxs[2] - stairs.box.mins[2])
            return fail("the stairs above need a 'rise' above 0 and below their height");
        // The check at the header makes sure of one free place, but stairs take as many as they
        // have steps.
        if (boxesSoFar() + size_t(stairs.steps) > MaxBoxes)
            return fail("more than " + std::to_string(MaxBoxes) + " rooms, doors and panels");
        for (const Space& step : StepRooms(stairs))
            out.spaces.push_back(step);
        return true;
    };
    while (std::getline(in, raw)) {
        ++lineNo;
        std::string line = raw;
        // A comment may begin anywhere in a line, so no value can contain '#'.
        size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.resize(hash);
        line = Trim(line);
        if (line.empty())
            continue;
        if (line.front() == '[') {
            if (line.back() != ']')
                return fail("a section header needs a closing ']'");
            // Must come before section and boxGiven change, since it judges the old section by
            // them. An error here carries the new header's line number, hence the word "above" in
            // the messages.
            if (!closeSection())
                return false;
            std::string head = Trim(line.substr(1, line.size() - 2));
            // The kind ends at the first space and the rest is the name: "room big hall" gives
            // "room" and "big hall". Without a space the whole text is the kind.
            std::string kind = head.substr(0, head.find(' '));
            std::string name = head.size() > kind.size() ? Trim(head.substr(kind.size())) : "";
            boxGiven = false;
            if (kind == "map") {
                section = Map;
            } else if (kind == "texture") {
                if (!ValidName(name))
                    return fail("a texture needs a name of 1-15 letters, digits, '_' or '-'");
                if (out.FindTexture(name))
                    return fail("texture " + name + " is defined twice");
                section = Texture;
                out.textures.push_back(TextureDef{name, "", 64, 64});
            } else if ((kind == "room" || kind == "door" || kind == "panel" || kind == "stairs") &&
                       boxesSoFar() >= MaxBoxes) {
                return fail("more than " + std::to_string(MaxBoxes) + " rooms, doors and panels");
            } else if (kind == "room" || kind == "door") {
                section = kind == "room" ? Room : Door;
                Space s;
                s.name = name;
                s.door = section == Door;
                if (s.door)
                    doors.push_back(s);
                else
                    out.spaces.push_back(s);
            } else if (kind == "stairs") {
                if (!ValidName(name))
                    return fail("stairs need a name of 1-15 letters, digits, '_' or '-'");
                section = StairsSection;
                // Clears what earlier stairs left behind, so nothing carries over into this
                // section.
                stairs = Stairs{};
                stairs.name = name;
            } else if (kind == "panel") {
                section = PanelSection;
                out.panels.push_back(Panel{});
            } else if (kind == "light") {
                section = LightSection;
                out.lights.push_back(Light{});
            } else if (kind == "start") {
                section = Start;
                out.hasStart = true;
            } else {
                return fail("unknown section [" + kind + "]");
            }
            continue;
        }
        // Splits at the first '=', so a value may contain more of them.
        size_t eq = line.find('=');
        if (eq == std::string::npos)
            return fail("expected key = value");
        std::string key = Trim(line.substr(0, eq));
        std::string value = Trim(line.substr(eq + 1));
        // Looked up again on each line, because adding a space can move the vector's contents. It
        // is null outside rooms and doors.
        Space* space = section == Room   ? &out.spaces.back()
                       : section == Door ? &doors.back()
                                         : nullptr;
        bool ok = true;
        if (section == StairsSection && key == "box") {
            ok = ReadBox(value, stairs.box) && ValidBox(stairs.box, false);
            boxGiven = ok;
        } else if (section == StairsSection && key == "rise") {
            ok = Numbers(value, &stairs.rise, 1);
        } else if (section == StairsSection && key == "steps") {
            ok = Integers(value, &stairs.steps, 1);
        } else if (section == StairsSection && key == "up") {
            ok = ReadDirection(value, stairs);
        } else if (section == StairsSection &&
                   (key == "floor" || key == "wall" || key == "ceiling" || key == "texture")) {
            if (key == "texture") {
                // "texture" gives the floor a value only if it has none, but overwrites wall and
                // ceiling. "floor = a" followed by "texture = b" gives a, b, b, while a wall set
                // before "texture" is lost.
                stairs.floor.empty() ? (void)(stairs.floor = value) : (void)0;
                stairs.wall = stairs.ceiling = value;
            } else {
                (key == "floor"  ? stairs.floor
                 : key == "wall" ? stairs.wall
                                 : stairs.ceiling) = value;
            }
        } else if (section == Map && key == "wad") {
            // The name ends up between quotes in the entity text, so a quote inside it would end
            // the value early.
            ok = !value.empty() && value.find_first_of("\";") == std::string::npos;
            out.wad = value;
        } else if (section == Map && key == "message") {
            ok = value.find_first_of("\";#") == std::string::npos;
            out.message = value;
        } else if (section == Map && key == "ambient") {
            ok = Numbers(value, out.ambient, 3);
        } else if (section == Map && key == "subdivide") {
            // Zero means no regular cuts; any other size must be at least 16.
            ok = Numbers(value, &out.subdivide, 1) && (out.subdivide == 0 || out.subdivide >= 16);
        } else if (section == Map && key == "falloff") {
            ok = Numbers(value, &out.falloff, 1) && out.falloff > 0;
        } else if (section == Texture && key == "pattern") {
            out.textures.back().pattern = value;
        } else if (section == Texture && key == "size") {
            int wh[2];
            // Both sides must be multiples of 16 from 16 to 256: 48 passes, 40 does not.
            ok = Integers(value, wh, 2) && wh[0] >= 16 && wh[1] >= 16 && wh[0] <= 256 &&
                 wh[1] <= 256 && wh[0] % 16 == 0 && wh[1] % 16 == 0;
            out.textures.back().width = wh[0];
            out.textures.back().height = wh[1];
        } else if (space && key == "box") {
            ok = ReadBox(value, space->box) && ValidBox(space->box, false);
            boxGiven = ok;
        } else if (space && (key == "floor" || key == "wall" || key == "ceiling")) {
            (key == "floor" ? space->floor : key == "wall" ? space->wall : space->ceiling) = value;
        } else if (space && key == "texture") {
            // The same rule as for stairs: an earlier floor is kept, wall and ceiling are
            // replaced.
            space->floor.empty() ? (void)(space->floor = value) : (void)0;
            space->wall = space->ceiling = value;
        } else if (section == PanelSection && key == "box") {
            ok = ReadBox(value, out.panels.back().box) && ValidBox(out.panels.back().box, true);
            boxGiven = ok;
        } else if (section == PanelSection && key == "texture") {
            out.panels.back().texture = value;
        } else if (section == LightSection && key == "origin") {
            ok = Numbers(value, out.lights.back().origin, 3) && InRange(out.lights.back().origin);
        } else if (section == LightSection && key == "colour") {
            // Red, green and blue come first; the fourth number is the strength that LightFaces
            // multiplies by.
            ok = Integers(value, out.lights.back().colour, 4);
            for (int c : out.lights.back().colour)
                ok = ok && c >= 0 && c <= 255;
        } else if (section == LightSection && key == "style") {
            // 255 is excluded because a face uses it to mark an empty style slot.
            ok = Integers(value, &out.lights.back().style, 1) && out.lights.back().style >= 0 &&
                 out.lights.back().style < 255;
        } else if (section == LightSection && key == "group") {
            ok = ValidGroup(value);
            out.lights.back().group = value;
        } else if (section == Start && key == "origin") {
            ok = Numbers(value, out.start, 3) && InRange(out.start);
        } else if (section == Start && key == "angle") {
            ok = Integers(value, &out.startAngle, 1);
        } else {
            return fail("unknown key '" + key + "' here");
        }
        // Several branches store a value before judging it, so parsing has to end here when one is
        // bad.
        if (!ok)
            return fail("bad value for '" + key + "'");
    }
    // Errors found at the end of the text name the line after the last one.
    ++lineNo;
    if (!closeSection())
        return false;
    // Comes after closeSection, which may still add the steps of stairs that end the text.
    out.spaces.insert(out.spaces.end(), doors.begin(), doors.end());
    if (out.spaces.empty())
        return fail("the map has no room");
    // Every texture a space or panel names must be defined.
    for (const Space& s : out.spaces)
        for (const std::string* t : {&s.floor, &s.wall, &s.ceiling})
            if (!out.FindTexture(*t)) {
                // A surface that was not given a texture has an empty name. No texture can have
                // one, so a space must have floor, wall and ceiling all set.
                error = (s.door ? "door " : "room ") + s.name + " names an undefined texture '" +
                        *t + "'";
                return false;
            }
    // Style 0 is the fixed light and needs no group. Other styles are switched by group, which
    // EmitEntities writes as the target name.
    for (size_t i = 0; i < out.lights.size(); ++i)
        if (out.lights[i].style > 0 && out.lights[i].group.empty()) {
            error = "light " + std::to_string(i + 1) + " has style " +
                    std::to_string(out.lights[i].style) + " but no group to switch it with";
            return false;
        }
    for (const Panel& p : out.panels)
        if (!out.FindTexture(p.texture)) {
            error = "a panel names an undefined texture '" + p.texture + "'";
            return false;
        }
    return true;
}

} // namespace mkmap
