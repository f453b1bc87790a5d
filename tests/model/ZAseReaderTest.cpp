#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "model/ZModel.h"
#include "model/ZPose.h"
#include "tests/support/TestSupport.h"

namespace {

std::unique_ptr<ZModel> Read(const std::string& text, const char* path = "models/test.ase") {
    auto m = std::make_unique<ZModel>();
    if (m->LoadImportedBytes(text.data(), text.size(), path) != 0)
        return nullptr;
    return m;
}

// A skeleton bone "Bip01" with a mesh object under it, skinned by Physique, with rotation
// samples and a position key; a material whose bitmap path has a drive and backslashes.
const char* Skinned = R"(*3DSMAX_ASCIIEXPORT 200
*SCENE { *SCENE_FIRSTFRAME 0 }
*MATERIAL_LIST {
  *MATERIAL_COUNT 1
  *MATERIAL 0 {
    *MATERIAL_NAME "skin"
    *MATERIAL_DIFFUSE 1.0 0.5 0.0
    *NUMSUBMTLS 0
    *MAP_DIFFUSE { *BITMAP "C:\maps\chars\#shine.bmp" *UVW_U_TILING 2.0 }
  }
}
*HELPEROBJECT {
  *NODE_NAME "Bip01"
  *NODE_TM { *TM_ROW0 1 0 0 *TM_ROW1 0 1 0 *TM_ROW2 0 0 1 *TM_ROW3 0 0 5 }
  *TM_ANIMATION {
    *CONTROL_ROT_TRACK {
      *CONTROL_ROT_SAMPLE 0 0 0 1 1.5707963
      *CONTROL_ROT_SAMPLE 4800 0 0 1 1.5707963
    }
    *CONTROL_POS_TRACK { *CONTROL_POS_SAMPLE 2400 1 2 3 }
  }
}
*GEOMOBJECT {
  *NODE_NAME "Body"
  *NODE_PARENT "Bip01"
  *NODE_TM { *TM_ROW0 1 0 0 *TM_ROW1 0 1 0 *TM_ROW2 0 0 1 *TM_ROW3 0 0 5 }
  *MESH {
    *MESH_NUMVERTEX 3
    *MESH_NUMFACES 2
    *MESH_VERTEX_LIST {
      *MESH_VERTEX 0 0 0 5
      *MESH_VERTEX 1 1 0 5
      *MESH_VERTEX 2 0 1 5
      *MESH_VERTEX 9 9 9 9
    }
    *MESH_FACE_LIST {
      *MESH_FACE 0: A: 0 B: 1 C: 2 AB: 1 BC: 1 CA: 1 *MESH_SMOOTHING 1 *MESH_MTLID 3
      *MESH_FACE 1: A: 0 B: 1 C: 7 AB: 1 BC: 1 CA: 1
      *MESH_FACE 8: A: 0 B: 1 C: 2
    }
    *MESH_NUMTVERTEX 3
    *MESH_TVERTLIST { *MESH_TVERT 0 0 0 0 *MESH_TVERT 1 1 0 0 *MESH_TVERT 2 0 1 0 *MESH_TVERT 5 1 1 1 }
    *MESH_TFACELIST { *MESH_TFACE 0 0 1 2 *MESH_TFACE 1 0 1 9 }
  }
  *MATERIAL_REF 0
  *MESH_PHYSIQUE_VERTEX_LIST {
    *MESH_PHYSIQUE_VERTEX 0 0 0 5 *BLENDED_TYPE "Bip01" 0.5 "Body" 0.3 "Bip01" 0.2
    *MESH_PHYSIQUE_VERTEX 1 1 0 5 *BLENDED_TYPE "Bip01" 0.6 "Body" 0.5 "Body" 0.9
    *MESH_PHYSIQUE_VERTEX 2 0 1 5 *RIGID_TYPE "Body"
    *MESH_PHYSIQUE_VERTEX 40 0 1 5 *RIGID_TYPE "Body"
  }
}
*CAMERAOBJECT { *NODE_NAME "cam" *CAMERA_SETTINGS { *CAMERA_FOV 0.8 } }
)";

TEST(AseReader, SkeletonMeshesWeightsAndTracks) {
    auto m = Read(Skinned);
    ASSERT_TRUE(m) << "";
    ASSERT_EQ(m->BoneCount(), 2);
    ZBone* bip = m->FindBone("Bip01");
    ZBone* body = m->FindBone("Body");
    ASSERT_TRUE(bip && body);
    EXPECT_EQ(body->parent, bip);
    // Axis exchange: row 3 (0, 0, 5) becomes the translation (0, 5, 0).
    EXPECT_FLOAT_EQ(bip->rest[10], 5.0f);
    EXPECT_FLOAT_EQ(body->rest[10], 0.0f); // relative to its parent
    // "Bip" objects carry no mesh; the mesh object does.
    EXPECT_TRUE(bip->meshes.empty());
    ASSERT_EQ(body->meshes.size(), 1u);
    const ZMeshShape& s = *body->meshes[0]->shape;
    // Only the face with indices inside the table survives, whole.
    EXPECT_EQ(m->fileTriangles, 1);
    // Weights 0.5, 0.3, 0.2 keep three influences; 0.6, 0.5 keep two.
    EXPECT_EQ(s.blendedCount, 2);
    EXPECT_EQ(s.influences.size(), 5u);
    // Tiling doubles u: the corner with tvert u = 1 is at u = 2.
    bool sawTiled = false;
    for (size_t i = 0; i < s.loadedUV.size(); i += 2)
        sawTiled |= s.loadedUV[i] == 2.0f;
    EXPECT_TRUE(sawTiled);
    // The bitmap: file name only, under the model's folder, kind 2 by its '#'.
    EXPECT_EQ(body->meshes[0]->kind, 2);
    // Ticks: 4800 without scene settings is one second.
    EXPECT_FLOAT_EQ(m->GetLength(), 1.0f);
    ASSERT_TRUE(bip->keys);
    ASSERT_EQ(bip->keys->rotations.size(), 2u);
    // The sample at 0 is absolute (a quarter turn by the negated angle); the next is composed
    // onto it: half a turn.
    const float* q0 = bip->keys->rotations[0].q;
    const float* q1 = bip->keys->rotations[1].q;
    // Axis (0, 0, 1) is read as y; the engine's sine table makes the angles a little off.
    EXPECT_NEAR(std::fabs(q0[1]), std::sqrt(0.5f), 3e-3);
    EXPECT_NEAR(std::fabs(q1[1]), 1.0f, 3e-3);
    // The position key at half a second is held to the end of the time line.
    ASSERT_EQ(bip->keys->positions.size(), 2u);
    EXPECT_FLOAT_EQ(bip->keys->positions[1].time, 1.0f);
    EXPECT_FLOAT_EQ(bip->keys->positions[0].y, 3.0f);
}

TEST(AseReader, BadRecordsAreSkippedAndBadFilesRefused) {
    struct Case {
        const char* name;
        std::string text;
        bool loads;
    } cases[] = {
        {"not an export", "hello", false},
        {"no objects", "*3DSMAX_ASCIIEXPORT 200\n*SCENE {\n", false},
        {"missing braces",
         "*3DSMAX_ASCIIEXPORT\n*GEOMOBJECT { *NODE_NAME \"a\" *MESH { "
         "*MESH_NUMVERTEX 1 *MESH_VERTEX 0 1 2 3",
         true},
        {"absurd counts",
         "*3DSMAX_ASCIIEXPORT\n*GEOMOBJECT { *NODE_NAME \"a\" *MESH { "
         "*MESH_NUMVERTEX 2000000000 *MESH_NUMFACES -5 *MESH_NUMTVERTEX 99999999 } }",
         true},
        {"sub-material past the table",
         "*3DSMAX_ASCIIEXPORT\n*MATERIAL_LIST { *MATERIAL_COUNT 1 *MATERIAL 0 { *NUMSUBMTLS 1 "
         "*SUBMATERIAL 5 { *MATERIAL_NAME \"x\" } *SUBMATERIAL -1 { } } *MATERIAL 3 { } }\n"
         "*GEOMOBJECT { *NODE_NAME \"a\" *MATERIAL_REF 7 *MATERIAL_REF 0 }",
         true},
        {"parents in a circle",
         "*3DSMAX_ASCIIEXPORT\n*HELPEROBJECT { *NODE_NAME \"a\" *NODE_PARENT \"b\" }\n"
         "*HELPEROBJECT { *NODE_NAME \"b\" *NODE_PARENT \"a\" }",
         true},
        {"long words",
         "*3DSMAX_ASCIIEXPORT\n*GEOMOBJECT { *NODE_NAME \"" + std::string(5000, 'n') +
             "\" *NODE_PARENT \"" + std::string(300, 'p') + "\" *" + std::string(3000, 'K') + " }",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Read(c.text) != nullptr, c.loads);
    }
}

// The real exports: as many faces as the import library reads.
TEST(AseReader, RealExportsKeepTheirFaces) {
    const std::string dir = dusk::test::TestData("ase");
    std::ifstream probe(dir + "/anim.ASE");
    if (!probe)
        GTEST_SKIP() << "no outside test data in " << dusk::test::TestDataDir();
    const struct {
        const char* file;
        int faces;
    } files[] = {{"anim.ASE", 24},           {"anim2.ASE", 24},
                 {"RotatingCube.ASE", 12},   {"ThreeCubesGreen.ASE", 36},
                 {"CameraRollAnim.ase", 12}, {"TargetCameraAnim.ase", 12}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.file);
        const std::string path = dir + "/" + f.file;
        // The counts written by the import library next to the files.
        std::ifstream info(dir + "/assimp-info/" + f.file + ".raw.txt");
        std::string line;
        int faces = -1;
        while (std::getline(info, line))
            if (line.rfind("Faces:", 0) == 0)
                faces = std::stoi(line.substr(6));
        EXPECT_EQ(faces, f.faces);
        ZModel m;
        ASSERT_EQ(m.LoadImported(path.c_str()), 0) << m.LoadError();
        EXPECT_EQ(m.fileTriangles, faces);
        m.SetTransform(m.EvaluatePose(m.GetLength() * 0.5f), nullptr);
        m.UpdateFrames(nullptr);
        float box[6];
        m.GetBounds(box);
        EXPECT_LT(box[0], box[3]);
    }
}

// The normals the reader computes for faces without any point the way the exporter's own normals
// do: each real export read without its normal records has, at every vertex, a normal that one
// of the file's normals at the same place agrees with.
TEST(AseReader, ComputedNormalsPointAsTheExportersDo) {
    const std::string dir = dusk::test::TestData("ase");
    std::ifstream probe(dir + "/anim.ASE");
    if (!probe)
        GTEST_SKIP() << "no outside test data in " << dusk::test::TestDataDir();
    for (const char* file : {"anim.ASE", "anim2.ASE", "RotatingCube.ASE", "CameraRollAnim.ase"}) {
        SCOPED_TRACE(file);
        std::ifstream in(dir + "/" + file);
        std::stringstream all;
        all << in.rdbuf();
        std::string stripped, line;
        std::istringstream lines(all.str());
        while (std::getline(lines, line))
            if (line.find("*MESH_FACENORMAL") == std::string::npos &&
                line.find("*MESH_VERTEXNORMAL") == std::string::npos)
                stripped += line + "\n";
        auto given = Read(all.str());
        auto computed = Read(stripped);
        ASSERT_TRUE(given && computed);
        int checked = 0;
        for (size_t b = 0; b < computed->bones.size(); ++b)
            for (const auto& mesh : computed->bones[b]->meshes) {
                const ZMeshShape& c = *mesh->shape;
                for (int32_t v = 0; v < c.vertexCount; ++v) {
                    const float* p = &c.positions[size_t(v) * 3];
                    const float* n = &c.normals[size_t(v) * 3];
                    float best = -2;
                    for (const auto& other : given->bones[b]->meshes) {
                        const ZMeshShape& g = *other->shape;
                        for (int32_t w = 0; w < g.vertexCount; ++w) {
                            const float* q = &g.positions[size_t(w) * 3];
                            if (std::fabs(p[0] - q[0]) + std::fabs(p[1] - q[1]) +
                                    std::fabs(p[2] - q[2]) >
                                1e-3f)
                                continue;
                            const float* m = &g.normals[size_t(w) * 3];
                            best = std::fmax(best, n[0] * m[0] + n[1] * m[1] + n[2] * m[2]);
                        }
                    }
                    EXPECT_GT(best, 0.5f) << "vertex " << v << " of bone " << b;
                    ++checked;
                }
            }
        EXPECT_GT(checked, 0);
    }
}

} // namespace
