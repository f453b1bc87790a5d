/*
 * Builds small packs with ZPackWriter, mounts them and reads members back through ZOpenFile, so
 * writing, mount checks, name lookup and LZ decoding are tested as one chain. The usual path is
 * Add or AddRecord, WriteTo, ZMountPack, then a read. Add picks the storage method itself, while
 * AddRecord takes method, bytes and length as given, which is how hand-made records get in. The
 * list of mounted packs is global, so what a test mounts must be unmounted before the next one
 * begins.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "foundation/ZDiskFile.h"
#include "foundation/ZFile.h"
#include "foundation/ZFileScan.h"
#include "foundation/ZPack.h"
#include "foundation/ZPackWriter.h"
#include "tests/foundation/StreamCheck.h"
#include "tests/support/TestSupport.h"

using namespace dusk::test;

namespace {

std::vector<uint8_t> Bytes(const std::string& s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}

// Repeated words give content that LZ can shrink. The fixed seed returns the same text on each
// call, and the last word is cut to reach exactly n bytes.
std::string Text(size_t n) {
    static const char* words[] = {"the ",  "guard ",    "walks ", "[menu]\r\n", "x=12\r\n",
                                  "door ", "\xB9\xAE ", "night ", "hall "};
    std::mt19937 rng(7);
    std::string s;
    while (s.size() < n)
        s += words[rng() % 9];
    s.resize(n);
    return s;
}

std::string Noise(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s)
        c = static_cast<char>(rng());
    return s;
}

// Each test runs in a fresh folder and leaves nothing mounted.
class ZPackTest : public testing::Test {
  protected:
    ZPackTest() : cd(dir.Path()) {}
    // Runs before cd and dir are destroyed, so the packs are unmounted while their folder still
    // exists.
    ~ZPackTest() override { ZUnmountPacks(); }

    // A failed ASSERT_TRUE returns from this helper but does not end the test that called it.
    static void Write(const std::string& path, ZPackWriter& writer) {
        ASSERT_TRUE(writer.WriteTo(path));
    }
    static std::string Open(const char* path) {
        std::unique_ptr<ZFile> f(ZOpenFile(path, kFileReadBlock));
        return f ? ReadAll(f.get()) : std::string("<none>");
    }

    TempDir dir;
    ScopedChdir cd;
};

TEST_F(ZPackTest, MembersRoundTripThroughEveryStream) {
    struct Member {
        std::string name, content;
        uint8_t method;
    } members[] = {{"data/text.txt", Text(50000), 1},
                   {"data/noise.bin", Noise(20000, 3), 0}, // does not compress: stored
                   {"data/runs.bin", std::string(30000, 'a') + std::string(5000, '\0'), 1},
                   {"tiny", "ab", 0},
                   {"empty", "", 0}};
    ZPackWriter writer;
    for (const Member& m : members)
        ASSERT_TRUE(writer.Add(m.name, reinterpret_cast<const uint8_t*>(m.content.data()),
                               m.content.size()));
    Write("test.nop", writer);
    ZMountPack("test.nop");
    ASSERT_NE(ZMountedPacks(), nullptr);
    // Entries are matched to members by index, which relies on the writer keeping the order of the
    // Add calls.
    for (int32_t i = 0; i < ZMountedPacks()->EntryCount(); ++i)
        EXPECT_EQ(ZMountedPacks()->Entry(i).method, members[i].method) << members[i].name;
    for (const Member& m : members) {
        SCOPED_TRACE(m.name);
        // Small windows make the stream refill far more often than a full block does; the -1
        // further down asks for the member whole in memory.
        for (int32_t window : {kFileReadBlock, 100, 1}) {
            std::unique_ptr<ZFile> f(ZOpenFile(m.name.c_str(), window));
            ASSERT_TRUE(f);
            if (!m.content.empty())
                ExerciseStream(f.get(), m.content);
            else
                EXPECT_EQ(f->GetChar(), -1);
        }
        std::unique_ptr<ZFile> whole(ZOpenFile(m.name.c_str(), -1));
        ASSERT_TRUE(whole);
        EXPECT_EQ(ReadAll(whole.get()), m.content);
    }
}

TEST_F(ZPackTest, TwoMembersReadInTurnShareThePackStream) {
    std::string a = Text(40000), b = Noise(40000, 9);
    ZPackWriter writer;
    writer.Add("a", reinterpret_cast<const uint8_t*>(a.data()), a.size());
    writer.Add("b", reinterpret_cast<const uint8_t*>(b.data()), b.size());
    Write("p.nop", writer);
    ZMountPack("p.nop");
    // Windows of 512 and 700 and chunks of 333 do not line up, so the members refill at different
    // moments and each must find its own place in the pack again.
    std::unique_ptr<ZFile> fa(ZOpenFile("a", 512)), fb(ZOpenFile("b", 700));
    ASSERT_TRUE(fa && fb);
    std::string ra, rb;
    char chunk[333];
    // Both counts start at 1 to enter the loop. 40000 bytes take 120 full chunks and one of 40;
    // the next pair of reads returns 0 and ends it.
    for (int32_t n = 1, m = 1; n > 0 || m > 0;) {
        n = fa->Read(chunk, sizeof chunk);
        ra.append(chunk, static_cast<size_t>(n));
        m = fb->Read(chunk, sizeof chunk);
        rb.append(chunk, static_cast<size_t>(m));
    }
    EXPECT_EQ(ra, a);
    EXPECT_EQ(rb, b);
}

// The busy lock: members of one pack read at the same time from two threads.
TEST_F(ZPackTest, ConcurrentMemberReadsTakeTurnsOnThePackStream) {
    std::string a = Text(300000), b = Noise(300000, 4);
    ZPackWriter writer;
    writer.Add("a", reinterpret_cast<const uint8_t*>(a.data()), a.size());
    writer.Add("b", reinterpret_cast<const uint8_t*>(b.data()), b.size());
    Write("p.nop", writer);
    ZMountPack("p.nop");
    std::string ra, rb;
    // Each thread has its own ZFile and its own string, so the pack underneath is what they share.
    // Reopening in each round lets opening and closing overlap with the other thread's reads.
    auto reader = [](const char* name, std::string* out) {
        for (int round = 0; round < 3; ++round) {
            std::unique_ptr<ZFile> f(ZOpenFile(name, 1000));
            *out = ReadAll(f.get());
        }
    };
    std::thread ta(reader, "a", &ra), tb(reader, "b", &rb);
    ta.join();
    tb.join();
    EXPECT_EQ(ra, a);
    EXPECT_EQ(rb, b);
}

TEST_F(ZPackTest, MissingOrFolderPathIsNotMounted) {
    std::filesystem::create_directory("folder.nop");
    ZMountPack("missing.nop");
    ZMountPack("folder.nop");
    ZMountPack("");
    ZMountPack(nullptr);
    EXPECT_EQ(ZMountedPacks(), nullptr);
}

TEST_F(ZPackTest, LookupRules) {
    ZPackWriter older, newer;
    auto add = [](ZPackWriter& w, const char* name, const std::string& text, uint8_t method = 0) {
        w.AddRecord(name, method, Bytes(text), static_cast<int32_t>(text.size()));
    };
    add(older, "data/script/_duskhall.scp", "older script");
    add(older, "data/hidden.txt", "older hidden");
    add(older, "data/both.txt", "older both");
    add(older, "on/disk.txt", "pack copy");
    add(newer, "data/hidden.txt", "newer hidden", 2); // unknown method: invisible
    add(newer, "data/both.txt", "newer both");
    Write("older.nop", older);
    Write("newer.nop", newer);
    WriteFile("on/disk.txt", "disk copy");
    ZMountPack("older.nop");
    ZMountPack("newer.nop");

    // The last two names are one character shorter and longer than a real one, so a lookup that
    // compared just a prefix would show up here.
    struct Case {
        const char* path;
        const char* expected;
    } cases[] = {
        {"on/disk.txt", "disk copy"},                  // the disk wins
        {"DATA/Script/_DuskHall.SCP", "older script"}, // pack names ignore ASCII case
        {"data/hidden.txt", "older hidden"},           // method 2 is skipped; older pack found
        {"data/both.txt", "newer both"},               // the later pack wins
        {"data/missing.txt", "<none>"},
        {"data/both.tx", "<none>"},
        {"data/both.txt2", "<none>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Open(c.path), c.expected) << c.path;
}

TEST_F(ZPackTest, PackInsideAPack) {
    ZPackWriter inner;
    std::string text = Text(20000);
    inner.Add("deep/file.txt", reinterpret_cast<const uint8_t*>(text.data()), text.size());
    std::vector<uint8_t> innerBytes = inner.Finish();
    ZPackWriter outer;
    outer.Add("inner.nop", innerBytes.data(), innerBytes.size());
    Write("outer.nop", outer);
    // inner.nop exists just as a member of outer.nop and not on disk, so outer.nop has to be
    // mounted first for the second call to find it.
    ZMountPack("outer.nop");
    ZMountPack("inner.nop");
    EXPECT_EQ(Open("deep/file.txt"), text);
}

// Hand-made LZ streams: literal bit 0, copy bit 1 with word = distance | (length - 2) << 12.
struct LzCase {
    const char* what;
    // Groups of up to eight tokens, each led by a flag byte read from its lowest bit. In {0x02,
    // 'x', 0x01, 0xF0} bit 0 is clear, so 'x' is a literal; bit 1 is set, so the word 0xF001, low
    // byte first, copies 15 + 2 = 17 bytes from distance 1. That gives 18 bytes.
    std::vector<uint8_t> stored;
    // The length the record claims. Output stops there even inside a copy, and sooner if the
    // stored data runs out.
    int32_t unpackedLength;
    std::string expected;
};

void PrintTo(const LzCase& c, std::ostream* os) {
    *os << c.what;
}

class ZPackLz : public ZPackTest, public testing::WithParamInterface<LzCase> {};

TEST_P(ZPackLz, Decodes) {
    const LzCase& c = GetParam();
    ZPackWriter writer;
    // AddRecord keeps the stream as written; Add would take it for content and encode it again.
    writer.AddRecord("m", 1, c.stored, c.unpackedLength);
    Write("lz.nop", writer);
    ZMountPack("lz.nop");
    std::unique_ptr<ZFile> f(ZOpenFile("m", kFileReadBlock));
    ASSERT_TRUE(f);
    EXPECT_EQ(ReadAll(f.get()), c.expected);
    // Byte by byte gives the same.
    f->Seek(0, 0);
    std::string again;
    // The end is a negative value; a zero byte is content and must not stop the loop, as the
    // "before start" case needs.
    for (int32_t ch; (ch = f->GetChar()) >= 0;)
        again += static_cast<char>(ch);
    EXPECT_EQ(again, c.expected);
}

// In "overlap" two literals come before the word 0x4002: distance 2, length 4 + 2 = 6. In "before
// start" the word 0x1005 has distance 5 and length 3 with nothing written yet. "truncated word"
// holds one byte of the two, so 'q' is the whole output although 2 bytes are claimed.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZPackLz,
    testing::Values(LzCase{"literals", {0x00, 'a', 'b', 'c'}, 3, "abc"},
                    // Length nibble 15 copies 17 bytes; distance 1 repeats the byte just written.
                    LzCase{"nibble 15", {0x02, 'x', 0x01, 0xF0}, 18, std::string(18, 'x')},
                    // Distance 2, length 6 over "ab": the copy reads what it has just written.
                    LzCase{"overlap", {0x04, 'a', 'b', 0x02, 0x40}, 8, "abababab"},
                    // The copy would give 17 bytes, the content ends after 5.
                    LzCase{"stop at length", {0x02, 'x', 0x01, 0xF0}, 5, std::string(5, 'x')},
                    // Distances before the first byte read zeros.
                    LzCase{"before start", {0x01, 0x05, 0x10}, 3, std::string(3, '\0')},
                    // The data ends in the middle of a copy word: reads stop there.
                    LzCase{"truncated word", {0x02, 'q', 0x01}, 2, "q"},
                    LzCase{"truncated group", {0x00, 'q', 'r'}, 2, "qr"},
                    LzCase{"no data", {}, 0, ""}));

// 8190 literals, then a copy of 17 bytes from distance 8: it crosses the end of the
// 8192-byte history window and continues at its start.
TEST_F(ZPackTest, CopyAcrossTheHistoryWindowEnd) {
    std::string plain;
    for (int i = 0; i < 8190; ++i)
        plain += static_cast<char>('a' + i % 26);
    std::vector<uint8_t> stored;
    for (size_t i = 0; i < plain.size(); ++i) {
        if (i % 8 == 0)
            stored.push_back(0);
        stored.push_back(static_cast<uint8_t>(plain[i]));
    }
    // 8190 literals leave the last group with 6 tokens; the seventh is the copy.
    stored[stored.size() - 7] |= 1 << 6;
    // The word is 0xF008: distance 8, length 15 + 2 = 17. Two bytes land in window slots 8190 and
    // 8191, the other 15 in slots 0 to 14.
    stored.push_back(0x08);
    stored.push_back(0xF0);
    std::string expected = plain;
    // expected grows while it is read: from the ninth step on, the source is a byte that the copy
    // itself has added.
    for (int k = 0; k < 17; ++k)
        expected += expected[expected.size() - 8];
    ZPackWriter writer;
    writer.AddRecord("w", 1, stored, static_cast<int32_t>(expected.size()));
    Write("w.nop", writer);
    ZMountPack("w.nop");
    EXPECT_EQ(Open("w"), expected);
}

TEST_F(ZPackTest, BackwardSeeksRestartDecoding) {
    std::string content = Text(200000) + Noise(3000, 1) + std::string(10000, 'z');
    ZPackWriter writer;
    writer.Add("big", reinterpret_cast<const uint8_t*>(content.data()), content.size());
    Write("b.nop", writer);
    ZMountPack("b.nop");
    // If Add had stored the content as it is, the seeks below would not reach the LZ decoder at
    // all.
    ASSERT_EQ(ZMountedPacks()->Entry(0).method, 1);
    std::unique_ptr<ZFile> f(ZOpenFile("big", 4096));
    ASSERT_TRUE(f);
    std::mt19937 rng(5);
    for (int k = 0; k < 300; ++k) {
        // target stays below the content size, so the read returns at least one byte and target +
        // n - 1 is a valid index.
        int32_t target = static_cast<int32_t>(rng() % content.size());
        int32_t origin = static_cast<int32_t>(rng() % 3);
        int32_t here = f->Tell();
        // The same target expressed for each origin. With 213000 bytes, target 1000 is 1000 from
        // the start, 1000 - here from the current place, or -212000 from the end.
        int32_t offset = origin == 0   ? target
                         : origin == 1 ? target - here
                                       : target - int32_t(content.size());
        f->Seek(offset, origin);
        ASSERT_EQ(f->Tell(), target);
        char buffer[300];
        // Near the end both sides shrink alike: at target 212900 Read gives 100 bytes, and substr
        // stops there too.
        int32_t n = f->Read(buffer, sizeof buffer);
        ASSERT_EQ(std::string(buffer, static_cast<size_t>(n)), content.substr(target, 300));
        f->Seek(-1, 1); // the text scanner's one-byte give-back
        // GetChar gives bytes as 0 to 255. Without the cast, 0xB9 would compare as -71 where char
        // is signed.
        ASSERT_EQ(f->GetChar(), static_cast<uint8_t>(content[target + n - 1]));
    }
}

// Packs that do not hold together are not mounted; bad records are not opened.
struct BadPack {
    const char* what;
    std::vector<uint8_t> bytes;
    // True for the intact pack alone. That case proves the hand-built layout valid, so a refusal
    // of the others comes from what was changed in them.
    bool mounts;
};

void PrintTo(const BadPack& c, std::ostream* os) {
    *os << c.what;
}

// Low byte first on any host; -4 becomes FC FF FF FF.
std::vector<uint8_t> Le32(int32_t v) {
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(uint32_t(v) >> 24)};
}

std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// One record of name "a" at offset 0, 3 stored bytes "xyz", then the trailer.
std::vector<uint8_t> OneRecordPack(int32_t directoryOffset, int32_t count, uint8_t nameLength) {
    // The data is at 0 to 2. The record takes 3 to 18: name length, method, offset, stored length,
    // unpacked length, name and a zero. The trailer takes 19 to 27. So 3 is the true directory
    // offset, and a count of 2 or a name of 200 bytes runs past the directory.
    return Cat({Bytes("xyz"),
                {nameLength, 0},
                Le32(0),
                Le32(3),
                Le32(3),
                Bytes("a"),
                {0},
                Le32(directoryOffset),
                Le32(count),
                {0}});
}

class ZPackBad : public ZPackTest, public testing::WithParamInterface<BadPack> {};

TEST_P(ZPackBad, IsRefused) {
    const BadPack& c = GetParam();
    WriteFile("bad.nop", std::string(c.bytes.begin(), c.bytes.end()));
    ZMountPack("bad.nop");
    EXPECT_EQ(ZMountedPacks() != nullptr, c.mounts);
    if (c.mounts) {
        EXPECT_EQ(Open("a"), "xyz");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ZPackBad,
    testing::Values(BadPack{"good", OneRecordPack(3, 1, 1), true}, BadPack{"empty file", {}, false},
                    BadPack{"shorter than the trailer", {1, 2, 3, 4, 5, 6, 7, 8}, false},
                    BadPack{"no entries", OneRecordPack(3, 0, 1), false},
                    BadPack{"negative count", OneRecordPack(3, -4, 1), false},
                    BadPack{"count beyond the directory", OneRecordPack(3, 2, 1), false},
                    BadPack{"huge count", OneRecordPack(3, 0x7FFFFFFF, 1), false},
                    BadPack{"directory before the file", OneRecordPack(-1, 1, 1), false},
                    BadPack{"directory past the trailer", OneRecordPack(100, 1, 1), false},
                    BadPack{"name past the directory", OneRecordPack(3, 1, 200), false}));

TEST_F(ZPackTest, RecordsPointingOutsideAreNotOpened) {
    ZPackWriter writer;
    writer.AddRecord("ok", 0, Bytes("fine"), 4);
    writer.AddRecord("lzok", 1, {0x00, 'h', 'i'}, 2);
    std::vector<uint8_t> pack = writer.Finish();
    // Add records by hand: data outside the pack, negative fields, lengths beyond the data.
    struct Rec {
        const char* name;
        uint8_t method;
        // For "wrap", offset + stored is 0xFFFFFFE0 in 32 bits, a negative number when signed, so
        // an end check on such a sum would let it pass.
        int32_t offset, stored, unpacked;
    } recs[] = {
        {"past", 0, 0, 1000, 1000},
        {"negoff", 0, -5, 3, 3},
        {"negstored", 0, 0, -1, 3},
        {"wrap", 0, 0x7FFFFFF0, 0x7FFFFFF0, 3},
    };
    const int32_t count = 2 + int32_t(std::size(recs));
    pack.resize(pack.size() - 9); // drop the trailer, keep the directory
    // The 4 bytes of "fine" and the 3 bytes of LZ data lie before the directory, which the new
    // records extend without a gap.
    int32_t directoryOffset = 4 + 3;
    for (const Rec& r : recs)
        pack = Cat({pack,
                    {uint8_t(strlen(r.name)), r.method},
                    Le32(r.offset),
                    Le32(r.stored),
                    Le32(r.unpacked),
                    Bytes(r.name),
                    {0}});
    pack = Cat({pack, Le32(directoryOffset), Le32(count), {0}});
    WriteFile("r.nop", std::string(pack.begin(), pack.end()));
    ZMountPack("r.nop");
    // Bad records do not keep the pack from mounting; they stay closed one by one while the two
    // good members still open.
    ASSERT_NE(ZMountedPacks(), nullptr);
    EXPECT_EQ(Open("ok"), "fine");
    EXPECT_EQ(Open("lzok"), "hi");
    for (const Rec& r : recs)
        EXPECT_EQ(Open(r.name), "<none>") << r.name;
}

// A length the data cannot reach is bounded by it: 3 bytes of LZ data cannot make 2 GiB.
TEST_F(ZPackTest, LzLengthIsBoundedByItsData) {
    ZPackWriter writer;
    writer.AddRecord("huge", 1, {0x00, 'h', 'i'}, 0x7FFFFFFF);
    writer.AddRecord("negative", 1, {0x00, 'h', 'i'}, -1);
    Write("h.nop", writer);
    ZMountPack("h.nop");
    EXPECT_EQ(Open("negative"), ""); // no length at all
    // Entry 0 is "huge". Its 3 bytes can hold a flag byte and one copy word, which is 17 bytes at
    // most, so the claimed length is lowered to 17 and the entry marked.
    const ZPackEntry& e = ZMountedPacks()->Entry(0);
    EXPECT_EQ(e.damage, ZPackEntry::LengthBeyondData);
    EXPECT_EQ(e.unpackedLength, ZLzMaxUnpacked(3));
    std::unique_ptr<ZFile> whole(ZOpenFile("huge", -1)); // no 2 GiB block
    ASSERT_TRUE(whole);
    EXPECT_EQ(ReadAll(whole.get()), "hi");
    std::unique_ptr<ZFile> f(ZOpenFile("huge", kFileReadBlock));
    // 17 is a bound and not the real size: the data holds two literals, so seeking to the end
    // stops at 2.
    f->Seek(0, 2);
    EXPECT_EQ(f->Tell(), 2); // the data ends there
}

// Seventeen bytes are one flag byte and eight copy words, each worth up to 17 bytes: 8 * 17 = 136.
// An 18th byte is a flag without a token and adds nothing; with 20 bytes a further word fits and
// adds 17. Two bytes hold a flag and one literal.
TEST(ZLzMaxUnpacked, GroupOfSeventeenBytesYields136) {
    EXPECT_EQ(ZLzMaxUnpacked(0), 0);
    EXPECT_EQ(ZLzMaxUnpacked(1), 0);
    EXPECT_EQ(ZLzMaxUnpacked(2), 1);
    EXPECT_EQ(ZLzMaxUnpacked(3), 17);
    EXPECT_EQ(ZLzMaxUnpacked(17), 136);
    EXPECT_EQ(ZLzMaxUnpacked(18), 136);
    EXPECT_EQ(ZLzMaxUnpacked(20), 136 + 17);
}

TEST(ZLzCompress, RoundTripsAndCompresses) {
    for (const std::string& s : {Text(100000), std::string(70000, '\x7f'), Noise(5000, 2),
                                 std::string("a"), std::string("abababababababababab")}) {
        std::vector<uint8_t> packed =
            ZLzCompress(reinterpret_cast<const uint8_t*>(s.data()), s.size());
        TempDir dir;
        ScopedChdir cd(dir.Path());
        ZPackWriter writer;
        // AddRecord forces the compressed form even for noise, which Add may store as it is and so
        // leave the coder untested.
        writer.AddRecord("m", 1, packed, static_cast<int32_t>(s.size()));
        ASSERT_TRUE(writer.WriteTo("m.nop"));
        ZMountPack("m.nop");
        std::unique_ptr<ZFile> f(ZOpenFile("m", kFileReadBlock));
        ASSERT_TRUE(f);
        EXPECT_EQ(ReadAll(f.get()), s);
        // The member is closed before its pack is unmounted. There is no fixture here to unmount
        // it after the test.
        f.reset();
        ZUnmountPacks();
    }
    std::string text = Text(100000);
    // A coder that wrote nothing but literals would pass the round trip; the size limit shows that
    // repeats are found.
    EXPECT_LT(ZLzCompress(reinterpret_cast<const uint8_t*>(text.data()), text.size()).size(),
              text.size() / 3);
}

} // namespace

namespace {

// The text scanner gives the same values from every kind of stream, its one-byte give-back
// included.
TEST_F(ZPackTest, ScanningIsTheSameOnEveryStream) {
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += "key" + std::to_string(i) + " " + std::to_string(i * 7 - 500) + " " +
                std::to_string(i) + ".5 \xB9\xAE\xC0\xDA rest of line " + std::to_string(i) +
                "\r\n";
    WriteFile("disk.ini", text);
    ZPackWriter writer;
    writer.Add("packed.ini", reinterpret_cast<const uint8_t*>(text.data()), text.size());
    writer.AddRecord("stored.ini", 0, Bytes(text), static_cast<int32_t>(text.size()));
    Write("t.nop", writer);
    ZMountPack("t.nop");
    ASSERT_EQ(ZMountedPacks()->Entry(0).method, 1);
    auto scan = [](ZFile* f) {
        std::string out;
        char key[16], word[8], rest[64];
        int32_t number = 0;
        float value = 0;
        for (int line = 0; line < 3000; ++line) {
            // Here %n takes the rest of the line as text, without the line end, unlike the count
            // it stands for in scanf.
            ZFileScan(f, "%s %d %f %s %n", key, &number, &value, word, rest);
            out += std::string(key) + "|" + std::to_string(number) + "|" + std::to_string(value) +
                   "|" + word + "|" + rest + "\n";
        }
        return out;
    };
    // Four routes to the same text: disk in blocks, disk loaded whole, an LZ member, and a stored
    // member whose 100-byte window ends in the middle of many lines.
    std::unique_ptr<ZFile> disk(ZOpenFile("disk.ini", kFileReadBlock)),
        memory(ZOpenFile("disk.ini", -1)), lz(ZOpenFile("packed.ini", kFileReadBlock)),
        stored(ZOpenFile("stored.ini", 100));
    // The disk result is the reference for the others, so one line of it is first checked against
    // fixed values: 2999 * 7 - 500 = 20493.
    const std::string expected = scan(disk.get());
    EXPECT_NE(expected.find("key2999|20493|2999.500000|\xB9\xAE\xC0\xDA|rest of line 2999\n"),
              std::string::npos);
    EXPECT_EQ(scan(memory.get()), expected);
    EXPECT_EQ(scan(lz.get()), expected);
    EXPECT_EQ(scan(stored.get()), expected);
}

} // namespace
