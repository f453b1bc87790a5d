/*
 * Checks the byte layout of network messages and of the session query and answer, and the limiter
 * that rations answers. Encoded values are passed back through the decoders, while buffers built
 * by hand cover wrong lengths, unknown types and texts without an end. The limiter is given its
 * time as an argument, so its tests choose the clock and need no waiting.
 */
#include "net/ZNetMessages.h"
#include "net/ZSessionQuery.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

TEST(ZNetMessagesTest, EachMessageRoundTripsAtItsFixedSize) {
    // Sized for the largest message, so one buffer serves the four types in turn.
    uint8_t bytes[znet::kLargestMessage];
    ZNetMessage m;

    ZNetEvent e;
    e.target = 7;
    e.sender = 0x01020304;
    e.kind = 48;
    // Close to the top of 32 bits, so a time narrowed on the way would not compare equal.
    e.time = 0xfffffff0u;
    ASSERT_EQ(ZEncodeNetMessage(e, bytes), znet::kEventSize);
    EXPECT_EQ(bytes[0], znet::kTypeEvent);
    // The sender starts at offset 8, and 0x01020304 puts its lowest byte, 04, there first.
    EXPECT_EQ(bytes[8], 0x04); // little-endian sender
    ASSERT_TRUE(ZDecodeNetMessage({bytes, znet::kEventSize}, m));
    EXPECT_EQ(m.event.sender, e.sender);
    EXPECT_EQ(m.event.time, e.time);
    EXPECT_EQ(m.event.kind, 48);

    ZNetState s;
    s.sender = 3;
    // Both values are exact in binary, so they can be compared for equality after the round trip.
    s.position[2] = -1.5f;
    s.velocity[0] = 2.0f;
    ASSERT_EQ(ZEncodeNetMessage(s, bytes), znet::kStateSize);
    ASSERT_TRUE(ZDecodeNetMessage({bytes, znet::kStateSize}, m));
    EXPECT_EQ(m.state.position[2], -1.5f);
    EXPECT_EQ(m.state.velocity[0], 2.0f);

    ZNetPlayer p;
    p.id = 9;
    p.host = 1;
    p.kind = znet::kPlayerInSession;
    std::strcpy(p.name, "철수");
    ASSERT_EQ(ZEncodeNetMessage(p, bytes), znet::kPlayerSize);
    ASSERT_TRUE(ZDecodeNetMessage({bytes, znet::kPlayerSize}, m));
    EXPECT_STREQ(m.player.name, "철수");
    EXPECT_EQ(m.player.host, 1);

    ZNetChat c;
    std::strcpy(c.text, "<Bell> : 안녕");
    ASSERT_EQ(ZEncodeNetMessage(c, bytes), znet::kChatSize);
    ASSERT_TRUE(ZDecodeNetMessage({bytes, znet::kChatSize}, m));
    EXPECT_STREQ(m.chat.text, "<Bell> : 안녕");
}

TEST(ZNetMessagesTest, WrongLengthsAndTypesAreRefused) {
    struct Case {
        uint8_t type;
        // Known types come with lengths that are not theirs, such as a chat one byte short or
        // long; types 0, 5 and 255 are not messages at all.
        size_t size;
    } cases[] = {{znet::kTypeChat, 151},
                 {znet::kTypeChat, 153},
                 {znet::kTypeState, 35},
                 {znet::kTypeEvent, 36},
                 {znet::kTypePlayer, 20},
                 {0, 20},
                 {5, 52},
                 {255, 152},
                 {znet::kTypeEvent, 1}};
    for (const Case& c : cases) {
        // The smallest size is 1, so writing the type byte stays in bounds; the empty buffer is
        // tried separately after the loop.
        std::vector<uint8_t> bytes(c.size, 0x41);
        bytes[0] = c.type;
        ZNetMessage m;
        EXPECT_FALSE(ZDecodeNetMessage(bytes, m)) << int(c.type) << " " << c.size;
    }
    ZNetMessage m;
    EXPECT_FALSE(ZDecodeNetMessage({}, m));
}

TEST(ZNetMessagesTest, TextsWithoutTerminatorsComeOutTerminated) {
    // Filled to the last byte with no zero, so the decoder has to end the text itself, at the cost
    // of one character.
    std::vector<uint8_t> chat(znet::kChatSize, 'x');
    chat[0] = znet::kTypeChat;
    ZNetMessage m;
    ASSERT_TRUE(ZDecodeNetMessage(chat, m));
    EXPECT_EQ(std::strlen(m.chat.text), znet::kChatTextSize - 1);

    std::vector<uint8_t> player(znet::kPlayerSize, 'y');
    player[0] = znet::kTypePlayer;
    ASSERT_TRUE(ZDecodeNetMessage(player, m));
    EXPECT_EQ(std::strlen(m.player.name), znet::kPlayerNameSize - 1);
}

TEST(ZSessionQueryTest, QueryAndAnswerCarryOnlyTheirFixedFields) {
    uint8_t query[zquery::kQuerySize];
    ZEncodeSessionQuery(query);
    EXPECT_TRUE(ZIsSessionQuery({query, sizeof query}));
    EXPECT_FALSE(ZIsSessionQuery({query, sizeof query - 1}));
    // One flipped bit at the right length is enough for the query not to be recognised.
    query[5] ^= 1;
    EXPECT_FALSE(ZIsSessionQuery({query, sizeof query}));

    ZSessionAnswer a;
    a.gamePort = 28440;
    a.players = 2;
    a.maxPlayers = 16;
    std::memset(a.name, 'n', sizeof a.name); // no terminator
    uint8_t bytes[zquery::kAnswerSize];
    ZEncodeSessionAnswer(a, bytes);
    ZSessionAnswer b;
    ASSERT_TRUE(ZDecodeSessionAnswer({bytes, sizeof bytes}, b));
    EXPECT_EQ(b.gamePort, 28440);
    EXPECT_EQ(b.players, 2);
    EXPECT_EQ(std::strlen(b.name), zquery::kNameSize - 1);
    EXPECT_FALSE(ZDecodeSessionAnswer({bytes, sizeof bytes - 1}, b));
}

TEST(ZSessionQueryTest, AnswersAreLimitedPerSenderAndOverall) {
    ZQueryLimiter limiter;
    EXPECT_TRUE(limiter.Allow(1, 1000));
    EXPECT_FALSE(limiter.Allow(1, 1050));
    EXPECT_TRUE(limiter.Allow(2, 1050));
    // Sender 1 was answered at 1000 and refused at 1050. It is allowed again one interval after
    // the answer, so the refusal did not restart its wait.
    EXPECT_TRUE(limiter.Allow(1, 1000 + ZQueryLimiter::kPerSenderMs));
    // Many forged senders within one second: only the overall number is answered.
    ZQueryLimiter flood;
    int answered = 0;
    // Each sender asks just once, so the limit per sender cannot be what refuses here.
    for (uint32_t sender = 0; sender < 1000; ++sender)
        answered += flood.Allow(sender, 5000) ? 1 : 0;
    EXPECT_EQ(answered, ZQueryLimiter::kPerSecond);
}
