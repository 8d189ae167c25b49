// Private room codes: an alphabet without look-alikes, codes drawn evenly from it, and typed codes
// read the same in Persian, Arabic-Indic or Latin digits, either case, grouped or not.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>

#include "server/common/PrivateCode.h"

namespace protocol = dorvek::protocol;

TEST(PrivateCode, TheAlphabetHasThirtyOneCharactersAndNoLookAlikes) {
    const std::set<char> chars(protocol::kPrivateCodeAlphabet.begin(), protocol::kPrivateCodeAlphabet.end());
    EXPECT_EQ(chars.size(), 31u);
    for (const char c : {'0', 'O', '1', 'I', 'L'}) EXPECT_EQ(chars.count(c), 0u) << c;
    for (const char c : chars) EXPECT_TRUE((c >= '2' && c <= '9') || (c >= 'A' && c <= 'Z')) << c;
}

TEST(PrivateCode, DrawnCodesUseEveryCharacterEvenly) {
    std::mt19937 random(11);
    std::map<char, int> seen;
    const int codes = 31000;
    for (int i = 0; i < codes; ++i) {
        const protocol::PrivateCode code =
            protocol::DrawPrivateCode([&] { return static_cast<std::uint8_t>(random()); });
        ASSERT_TRUE(protocol::IsPrivateCode(code));
        for (const char c : code) ++seen[c];
    }
    ASSERT_EQ(seen.size(), 31u);
    // 6000 expected per character; a byte's plain modulo would give the first eight 6 % more.
    for (const auto& [c, n] : seen) EXPECT_NEAR(n, 6000, 300) << c;
}

TEST(PrivateCode, TypedCodesAreReadInEveryDigitScriptCaseAndGrouping) {
    struct Case {
        const char* typed;
        const char* code;  // nullptr: refused
        protocol::CodeProblem problem;
    };
    using P = protocol::CodeProblem;
    const Case cases[] = {
        {"K7M2QX", "K7M2QX", P::Ok},
        {"k7m2qx", "K7M2QX", P::Ok},
        {" k7m-2qx ", "K7M2QX", P::Ok},
        {"K7M 2QX", "K7M2QX", P::Ok},
        {"۲۳۴۵۶۷", "234567", P::Ok},        // Persian digits
        {"٢٣٤٥٦٧", "234567", P::Ok},        // Arabic-Indic digits
        {"ab۳\u200cc۹z", "AB3C9Z", P::Ok},  // mixed, with the zero-width non-joiner
        {"K7M2Q", nullptr, P::Length},
        {"K7M2QXY", nullptr, P::Length},
        {"", nullptr, P::Length},
        {"K7M2Q0", nullptr, P::Character},  // zero is not in the alphabet
        {"K7M2Q۰", nullptr, P::Character},  // nor is a Persian zero
        {"K7M2QO", nullptr, P::Character},
        {"K7M2Qi", nullptr, P::Character},
        {"K7M2Ql", nullptr, P::Character},
        {"K7M2Qک", nullptr, P::Character},     // a Persian letter
        {"K7M2Q\xff", nullptr, P::Character},  // broken UTF-8
        {"K7M2Q\xe2\x82", nullptr, P::Character},
    };
    for (const Case& c : cases) {
        P problem = P::Ok;
        const auto code = protocol::NormalisePrivateCode(c.typed, &problem);
        EXPECT_EQ(problem, c.problem) << c.typed;
        if (c.code == nullptr) {
            EXPECT_FALSE(code) << c.typed;
        } else {
            ASSERT_TRUE(code) << c.typed;
            EXPECT_EQ(protocol::PrivateCodeText(*code), c.code) << c.typed;
        }
    }
    // A huge paste is refused without reading it through.
    EXPECT_FALSE(protocol::NormalisePrivateCode(std::string(1 << 20, ' ')));
}
