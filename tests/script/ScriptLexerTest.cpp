#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/ZScriptLexer.h"

namespace {

// One token as "class:type:text" with the comparison bytes spelled out.
std::string Show(const ZScriptToken& t) {
    std::string text;
    for (int32_t i = 0; i < t.length; ++i) {
        unsigned char c = static_cast<unsigned char>(t.text[i]);
        if (c >= 16 && c <= 21)
            text += "<" + std::to_string(c) + ">";
        else if (c >= 0x80 || c < 32)
            text += "\\x" + std::to_string(c);
        else
            text += static_cast<char>(c);
    }
    return std::to_string(t.cls) + ":" + std::to_string(t.type) + ":" + text;
}

std::vector<std::string> Lex(const std::string& source) {
    ZScriptLexer lex;
    lex.SetText(source.c_str());
    std::vector<std::string> out;
    for (int guard = 0; guard < 1000; ++guard) {
        lex.NextToken();
        if (lex.token.IsEnd())
            break;
        out.push_back(Show(lex.token));
    }
    return out;
}

struct LexCase {
    const char* source;
    std::vector<std::string> tokens;
};

TEST(ScriptLexer, TokensOfTheLanguage) {
    const LexCase cases[] = {
        // An assignment without blanks.
        {"$x=5;", {"1001:15:$x", "1000:0:=", "1003:0:5", "1000:0:;"}},
        // A vector literal loses its blanks.
        {"Vec( 1.5, 2 , 3 )", {"1005:0:1.5,2,3"}},
        {"Vec(1,2,3)", {"1005:0:1,2,3"}},
        // Comparisons become one byte, with or without blanks.
        {"a<=b", {"1001:0:a", "1000:0:<18>", "1001:0:b"}},
        {"a == b != c >= d < e > f",
         {"1001:0:a", "1000:0:<16>", "1001:0:b", "1000:0:<17>", "1001:0:c", "1000:0:<20>",
          "1001:0:d", "1000:0:<19>", "1001:0:e", "1000:0:<21>", "1001:0:f"}},
        // Constants are case-sensitive, keywords are not.
        {"TRUE True while WHILE OFF",
         {"1003:0:1", "1001:0:True", "1006:7:while", "1006:7:WHILE", "1003:0:0"}},
        // A number directly followed by a brace keeps the brace in its text.
        {"5}", {"1003:0:5}"}},
        {"2.5;", {"1004:0:2.5", "1000:0:;"}},
        // An unterminated string ends at the end of its line.
        {"\"abc\nx", {"1002:0:abc", "1001:0:x"}},
        {"\"a\\\"b\"", {"1002:0:a\"b"}},
        // Comments produce no tokens.
        {"/* c */ // d\n x", {"1001:0:x"}},
        {"/* never closed", {}},
        // A line feed ends a name just like a carriage return.
        {"a\nb", {"1001:0:a", "1001:0:b"}},
        {"a\r\nb", {"1001:0:a", "1001:0:b"}},
        // Stray characters are empty tokens; a name may hold "." and "_".
        {". x.y_z", {"0:0:", "1001:0:x.y_z"}},
        {"\xB0\xA1", {"0:0:", "0:0:"}},
        {"&& || &x |", {"1000:0:&&", "1000:0:||", "1000:0:&x", "1000:0:|"}},
        {"{}", {"1008:0:{", "1008:0:}"}},
        {"if else for do switch case break continue default return static",
         {"1006:3:if", "1006:4:else", "1006:5:for", "1006:6:do", "1006:8:switch", "1006:9:case",
          "1006:10:break", "1006:11:continue", "1006:12:default", "1006:13:return",
          "1006:14:static"}},
        {"'A'", {"1000:0:'", "1001:0:A", "1000:0:'"}},
    };
    for (const LexCase& c : cases)
        EXPECT_EQ(Lex(c.source), c.tokens) << c.source;
}

TEST(ScriptLexer, LongTokensAreCutNotOverflowed) {
    std::string name(300, 'a');
    auto tokens = Lex(name + " b");
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[0], "1001:0:" + std::string(255, 'a'));
    // A cut never splits a two-byte character.
    std::string korean = "xx";
    for (int i = 0; i < 200; ++i)
        korean += "\xB0\xA1";
    ZScriptLexer lex;
    std::string quoted = "\"" + korean + "\"";
    lex.SetText(quoted.c_str());
    lex.NextToken();
    EXPECT_EQ(lex.token.length, 254);
    EXPECT_EQ(lex.token.text[254], 0);
    lex.NextToken();
    EXPECT_TRUE(lex.token.IsEnd());
}

TEST(ScriptLexer, PutBackReturnsToTheTokenStart) {
    // Tokens whose stored text is shorter than their source.
    const char* sources[] = {"  ==  x", " Vec( 1, 2, 3 ) x", " \"a\\\"b\" x", " >= x", " 5} x",
                             "\"open"};
    for (const char* source : sources) {
        ZScriptLexer lex;
        lex.SetText(source);
        lex.NextToken();
        std::string first = Show(lex.token);
        int32_t after = lex.position;
        lex.PutBack();
        lex.NextToken();
        EXPECT_EQ(Show(lex.token), first) << source;
        EXPECT_EQ(lex.position, after) << source;
    }
}

TEST(ScriptLexer, StepBudgetEndsTheText) {
    ZScriptLexer lex;
    lex.SetText("a b c d");
    lex.budget = 2;
    lex.NextToken();
    lex.NextToken();
    EXPECT_EQ(Show(lex.token), "1001:0:b");
    lex.NextToken();
    EXPECT_TRUE(lex.token.IsEnd());
    EXPECT_TRUE(lex.exhausted);
}

} // namespace
