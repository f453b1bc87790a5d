// The dialogue file: entries, bounded values, refusals, and the mouth curve of a line.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "characters/ZDialogReader.h"

namespace {

// Passes dialogue texts to the reader and checks the entries it stores, and tests the mouth curve
// both through a whole file and by building it directly from lists of times. A read is all or
// nothing: 0 means that the entries can be looked up by key, 1 that the text was refused and
// nothing was kept. Overlong keys and values are no reason for refusal; they are cut to fixed
// bounds. An entry's curve then answers how far the mouth is open at a given time.
int32_t Read(ZDialogReader& r, const std::string& text, std::string* why = nullptr) {
    return r.Read(text.data(), text.size(), why);
}

TEST(DialogReader, ReadsEntriesAndTheirFields) {
    ZDialogReader r;
    // The fields of one entry spread over several lines with CRLF endings, and the closing mark is
    // written in capitals, which must end the file just as "#end" does.
    ASSERT_EQ(Read(r,
                   "// a comment line\r\n#hello\r\n wavename \"voice\\\\dir/hi.wav\"\r\n"
                   " text \"Hello, you.\" facename \"보통 웃음\"\r\n"
                   " timechart \"0.5 1.0 1.5\"\r\n#bye text \"Bye.\"\n#END\n#after text \"x\"\n"),
              0);
    ASSERT_EQ(r.Count(), 2u);
    const ZDialogEntry* e = r.Find("hello");
    ASSERT_NE(e, nullptr);
    // Both kinds of slash separate folders here, and only what follows the last one is kept.
    EXPECT_STREQ(e->voice, "hi.wav") << "the folder part goes";
    EXPECT_STREQ(e->caption, "Hello, you.");
    EXPECT_STREQ(e->face, "보통") << "cut at its last space";
    EXPECT_NE(r.Find("bye"), nullptr);
    EXPECT_EQ(r.Find("after"), nullptr) << "nothing is read after #end";
    EXPECT_EQ(r.Find("nobody"), nullptr);
}

// Each case names a word the reason must contain, so a refusal on other grounds does not pass. The
// open quote in the first case swallows the "#end" after it, and still the quotes are to be
// blamed.
TEST(DialogReader, RefusesWhatItCannotReadWhole) {
    struct Case {
        const char* text;
        const char* why;
    } cases[] = {
        {"#a text \"never closed\n#end\n", "quotes"},
        {"#a text \"fine\"\n", "#end"},
        {"", "#end"},
        {"#a wavename\n", "quotes"},
    };
    for (const Case& c : cases) {
        ZDialogReader r;
        std::string why;
        EXPECT_EQ(Read(r, c.text, &why), 1) << c.text;
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
        // This matters for the second case, where the entry itself is complete and only the end
        // mark is absent: it must be dropped too.
        EXPECT_EQ(r.Count(), 0u) << "nothing is kept from a refused file";
    }
}

TEST(DialogReader, ValuesAndKeysAreCutToTheirBounds) {
    const std::string longWord(400, 'a');
    // A Korean caption of 2-byte characters: the cut never splits one.
    std::string korean;
    // 200 characters of two bytes make 400 bytes, well past the caption's bound.
    for (int i = 0; i < 200; ++i)
        korean += "가";
    ZDialogReader r;
    ASSERT_EQ(Read(r, "#" + longWord + " wavename \"" + longWord + ".wav\" text \"" + korean +
                          "\" facename \"" + longWord + "\"\n#end\n"),
              0);
    ASSERT_EQ(r.Count(), 1u);
    const ZDialogEntry& e = r.At(0);
    EXPECT_EQ(std::strlen(e.key), 15u);
    // The cut falls inside the long name, so the ".wav" at its end is lost as well.
    EXPECT_EQ(std::strlen(e.voice), 31u);
    EXPECT_EQ(std::strlen(e.face), 127u);
    // An even length shows that the cut fell between characters: a 255th byte would be the first
    // half of the 128th.
    EXPECT_EQ(std::strlen(e.caption), 254u) << "127 whole characters of two bytes";
    // Adding 1 steps over the "#", so all 400 letters are passed. The lookup has to cut them to 15
    // as the read did, or a long key could never be found.
    EXPECT_NE(r.Find(("#" + longWord).c_str() + 1), nullptr) << "found by the same cut key";
}

TEST(DialogReader, ALaterEntryOfTheSameKeyReplacesTheEarlier) {
    ZDialogReader r;
    ASSERT_EQ(Read(r, "#a text \"one\"\n#b text \"two\"\n#a text \"three\"\n#empty\n#end\n"), 0);
    // Four headings leave two entries: the second "a" takes the place of the first, and "empty"
    // has no field.
    EXPECT_EQ(r.Count(), 2u) << "an entry without fields is not stored";
    EXPECT_STREQ(r.Find("a")->caption, "three");
}

// The times come with optional values. Without them the mouth alternates, closed at 0 s, open at
// the first time after it, then closed again. The slope limit works from the value already
// limited: 0.1 s at 4.5 a second gives 0.45, and the next 0.1 s adds as much to reach 0.9.
TEST(DialogReader, MouthCurves) {
    struct Case {
        const char* times;
        const char* flags;
        std::vector<ZDialogEntry::Point> points;
    } cases[] = {
        // A leading (0, 0), then open, closed, open; all slopes within 4.5 a second.
        {"0.5 1.0 1.5", "", {{0, 0}, {0.5f, 1}, {1.0f, 0}, {1.5f, 1}}},
        // Starting at 0: no point put in front.
        {"0 0.5", "", {{0, 0}, {0.5f, 1}}},
        // Given values, and a slope limit: 0.1 s allows 0.45.
        {"0.1 0.2", "1 1", {{0, 0}, {0.1f, 0.45f}, {0.2f, 0.9f}}},
        // A time that goes back ends the list; so does a word that is no number.
        {"0.5 0.3 2", "", {{0, 0}, {0.5f, 1}}},
        {"0.5 x 2", "", {{0, 0}, {0.5f, 1}}},
        {"nan 1", "", {}},
        {"", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.times);
        std::vector<ZDialogEntry::Point> curve;
        ZDialogReader::BuildCurve(c.times, c.flags, curve);
        // Has to stop the test on a mismatch, because the loop below indexes both lists by the
        // same count.
        ASSERT_EQ(curve.size(), c.points.size());
        for (size_t i = 0; i < curve.size(); ++i) {
            EXPECT_FLOAT_EQ(curve[i].time, c.points[i].time) << i;
            EXPECT_NEAR(curve[i].value, c.points[i].value, 1e-5f) << i;
        }
    }
    // Hundreds of points at most.
    std::string many;
    // The times keep rising, so the list is not ended early by a step back and only the bound on
    // points can stop it.
    for (int i = 0; i < 2000; ++i)
        many += std::to_string(i * 0.01) + " ";
    std::vector<ZDialogEntry::Point> curve;
    ZDialogReader::BuildCurve(many.c_str(), "", curve);
    // The extra one leaves room for the (0, 0) put in front of the given points.
    EXPECT_LE(curve.size(), ZDialogReader::kMaxPoints + 1);
}

TEST(DialogReader, TheMouthBetweenPointsAndTheCaptionTime) {
    ZDialogReader r;
    ASSERT_EQ(Read(r, "#a text \"x\" timechart \"0.5 1.0 1.5\"\n#end\n"), 0);
    const ZDialogEntry& e = r.At(0);
    EXPECT_FLOAT_EQ(e.LastTime(), 1.5f); // the caption shows for 2.5 s
    // Halfway between (0, 0) and (0.5, 1) the line gives 0.5; at 0.75 s it is halfway down again.
    EXPECT_FLOAT_EQ(e.MouthAt(0.25f), 0.5f);
    EXPECT_FLOAT_EQ(e.MouthAt(0.5f), 1.0f);
    EXPECT_FLOAT_EQ(e.MouthAt(0.75f), 0.5f);
    // The curve ends open, with 1 at 1.5 s, yet past its last time the mouth counts as closed, so
    // it does not stay open after the line. Times before 0 give 0 as well.
    EXPECT_FLOAT_EQ(e.MouthAt(2.0f), 0.0f);
    EXPECT_FLOAT_EQ(e.MouthAt(-1.0f), 0.0f);
}

TEST(DialogReader, ATimechartBeyondItsBoundIsCut) {
    std::string times;
    while (times.size() < 3000)
        times += "0.01 ";
    ZDialogReader r;
    ASSERT_EQ(Read(r, "#a timechart \"" + times + "\" text \"x\"\n#end\n"), 0);
    // Each time takes five bytes with its space, so the bound on the value also bounds the points.
    // The 2 allows for the leading point and for a number cut short at the end.
    EXPECT_LE(r.At(0).curve.size(), ZDialogReader::kValueBytes / 5 + 2);
}

} // namespace
