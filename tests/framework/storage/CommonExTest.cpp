/*
 * Checks the CommonEx helpers with tables of inputs and expected results: text predicates,
 * conversions, range and random choice, event invocation and runtime type tests. Failed
 * conversions and empty lists give a caller-supplied fallback, so the tables use fallbacks that
 * differ from the values of the valid rows. The SafeInvoke test adds up what its subscribers
 * receive and captures the log, which shows that an exception is reported without stopping the
 * rest.
 */
#include "framework/storage/CommonEx.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "tests/framework/storage/LogCapture.h"

namespace Dorvek {
namespace {

TEST(CommonExTest, TextPredicates) {
    EXPECT_FALSE(CommonEx::HasContent(""));
    EXPECT_TRUE(CommonEx::HasContent("a"));
    // The second argument is an inclusive minimum length: three characters satisfy 3, two do not.
    EXPECT_TRUE(CommonEx::HasContent("abc", 3));
    EXPECT_FALSE(CommonEx::HasContent("ab", 3));
    // Characters, not bytes: three Persian letters are six bytes.
    EXPECT_FALSE(CommonEx::HasContent("سلا", 4));
    EXPECT_TRUE(CommonEx::HasContent("سلا", 3));
    EXPECT_TRUE(CommonEx::IsNullOrEmpty(std::vector<int>{}));
    EXPECT_FALSE(CommonEx::IsNullOrEmpty(std::vector<int>{1}));
    // The cast gives the null a vector pointer type, so the pointer overload is the one called.
    EXPECT_TRUE(CommonEx::IsNullOrEmpty(static_cast<const std::vector<int>*>(nullptr)));
    EXPECT_TRUE(CommonEx::IsNullOrEmpty(std::string_view()));
}

TEST(CommonExTest, Conversions) {
    // The byte order mark is the three bytes EF BB BF; text without it comes back unchanged.
    EXPECT_EQ(CommonEx::GetWithoutBOM("\xEF\xBB\xBF{}"), "{}");
    EXPECT_EQ(CommonEx::GetWithoutBOM("{}"), "{}");
    EXPECT_EQ(CommonEx::GetWithoutBOM(""), "");
    EXPECT_EQ(CommonEx::GetBytes("é"), (std::vector<std::uint8_t>{0xC3, 0xA9}));
    // A space becomes %20 and not "+", "é" is escaped as its two UTF-8 bytes, and "~" stays as it
    // is.
    EXPECT_EQ(CommonEx::EscapeURL("a b+c/d=é~"), "a%20b%2Bc%2Fd%3D%C3%A9~");
    EXPECT_EQ(CommonEx::CleanFromCode("say \"hi\""), "say 'hi'");
    EXPECT_EQ(CommonEx::CleanFromCode(""), "");

    struct BoolCase {
        const char* text;
        bool value;
    };
    // Letter case is ignored but the whole word must match, so "1" and "truee" are both false.
    for (auto c : {BoolCase{"true", true}, BoolCase{"TRUE", true}, BoolCase{"True", true},
                   BoolCase{"1", false}, BoolCase{"", false}, BoolCase{"truee", false}}) {
        EXPECT_EQ(CommonEx::ToBoolean(c.text), c.value) << c.text;
    }
    struct IntCase {
        const char* text;
        int value;
    };
    // One sign and surrounding spaces are accepted, but the entire text must be a number.
    // 99999999999 exceeds the int range and gives the fallback instead of a wrapped or clamped
    // value.
    for (auto c :
         {IntCase{"42", 42}, IntCase{" -7 ", -7}, IntCase{"+3", 3}, IntCase{"", -1}, IntCase{"abc", -1},
          IntCase{"4x", -1}, IntCase{"99999999999", -1}, IntCase{"++3", -1}, IntCase{"1.5", -1}}) {
        EXPECT_EQ(CommonEx::ToInt(c.text, -1), c.value) << c.text;
    }
    struct FloatCase {
        const char* text;
        float value;
    };
    // The decimal separator is a point, so "1,5" gives the fallback instead of 1. "nan" does too,
    // which keeps a value that compares unequal to itself away from callers.
    for (auto c :
         {FloatCase{"1.5", 1.5f}, FloatCase{"-2", -2.0f}, FloatCase{"1e2", 100.0f}, FloatCase{"", 9.0f},
          FloatCase{"x", 9.0f}, FloatCase{"1,5", 9.0f}, FloatCase{"nan", 9.0f}}) {
        EXPECT_FLOAT_EQ(CommonEx::ToFloat(c.text, 9.0f), c.value) << c.text;
    }
    EXPECT_EQ(CommonEx::ComputeMD5("ab", "c"), "900150983CD24FB0D6963F7D28E17F72");
}

TEST(CommonExTest, IsLetterOrDigitAcceptsLettersDigitsAndSpacesOfAnyScript) {
    struct Case {
        const char* text;
        bool value;
    };
    // A plain space passes but a tab does not, and a byte that is not valid UTF-8 fails the text.
    const Case cases[] = {
        {"", false},     {"Ali 99", true}, {"علی رضا", true},    {"۱۲۳", true},
        {"Ali!", false}, {"a+b", false},   {"tab\there", false}, {"$", false},
        {"a_b", false},  {"\xFF", false},  {"ن\u200Cا", false},  // the non-joiner is a format character
    };
    for (const auto& c : cases) EXPECT_EQ(CommonEx::IsLetterOrDigit(c.text), c.value) << c.text;
}

TEST(CommonExTest, BetweenAndRandomOne) {
    // Both bounds belong to the range.
    EXPECT_TRUE(CommonEx::Between(1, 1, 3));
    EXPECT_TRUE(CommonEx::Between(3, 1, 3));
    EXPECT_FALSE(CommonEx::Between(4, 1, 3));
    EXPECT_EQ(CommonEx::RandomOne(std::vector<int>{}, -1), -1);
    EXPECT_EQ(CommonEx::RandomOne(static_cast<const std::vector<int>*>(nullptr), -1), -1);
    const std::vector<int> list{10, 20, 30};
    bool seen[3] = {false, false, false};
    for (int i = 0; i < 300; ++i) {
        int v = CommonEx::RandomOne(list, -1);
        // Must stop the test on failure: the fallback -1 would give index -1 / 10 - 1 = -1 below,
        // outside the array.
        ASSERT_TRUE(v == 10 || v == 20 || v == 30);
        seen[v / 10 - 1] = true;
    }
    // With an even choice, 300 draws miss one of three items with a chance of about 3 * (2/3)^300,
    // which is negligible.
    EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
}

TEST(CommonExTest, SafeInvokeRunsEverySubscriberDespiteAThrowingOne) {
    dorvek::test::LogCapture log;
    int calls = 0;
    std::vector<std::function<void(int)>> actions{[&](int v) { calls += v; },
                                                  [](int) { throw std::runtime_error("boom"); },
                                                  [&](int v) { calls += v; }};
    CommonEx::SafeInvoke(actions, 2);
    // The subscribers before and after the throwing one each add 2.
    EXPECT_EQ(calls, 4);
    EXPECT_TRUE(log.Contains("boom", engine::LogLevel::Error));
    CommonEx::SafeInvoke(std::function<void(int)>(), 1);  // nothing to call

    engine::Event<int> event;
    event.Add([&](int v) { calls += v; });
    event.Add([](int) { throw std::runtime_error("again"); });
    event.Add([&](int v) { calls += v; });
    CommonEx::SafeInvoke(event, 3);
    // The total was 4, the empty function added nothing, and two event subscribers add 3 each: 4 +
    // 3 + 3 = 10.
    EXPECT_EQ(calls, 10);
}

// The virtual destructor makes the type polymorphic, so the real type of an object can be found
// through a Shape pointer.
struct Shape {
    virtual ~Shape() = default;
};
struct Circle : Shape {};

TEST(CommonExTest, TypeTestAndCast) {
    Circle circle;
    Shape plain;
    Shape* asShape = &circle;
    EXPECT_TRUE(CommonEx::IsTypeOf<Circle>(asShape));
    EXPECT_FALSE(CommonEx::IsTypeOf<Circle>(&plain));
    EXPECT_EQ(CommonEx::As<Circle>(asShape), &circle);
    EXPECT_EQ(CommonEx::As<Circle>(&plain), nullptr);
    std::shared_ptr<Shape> shared = std::make_shared<Circle>();
    EXPECT_NE(CommonEx::As<Circle>(shared), nullptr);
}

}  // namespace
}  // namespace Dorvek
