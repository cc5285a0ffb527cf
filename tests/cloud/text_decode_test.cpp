/*
 * Tests turning response bodies into UTF-8 text, as the Encoding Standard describes. Whole-body
 * cases go through decode_body_text with an optional Content-Type value, so they exercise the byte
 * order mark, the header and the UTF-8 fallback together. The other tests check each layer on its
 * own: decode_with for each Encoding, encoding_for_label for label lookup, the encoding_labels
 * table, and content_type_charset for parsing the media type.
 */
#include "cloud/encoding_tables.hpp"
#include "cloud/text_decode.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <set>
#include <string>

namespace pv::cloud {
namespace {

// One whole-body case: name becomes the test's suffix, a nullopt content_type means no header was
// sent, and text is the expected UTF-8 output.
struct BodyCase {
    const char* name;
    std::string bytes;
    std::optional<std::string> content_type;
    std::string text;
};

// gtest finds this overload by argument-dependent lookup, so failure messages show the case name
// rather than a dump of its bytes.
void PrintTo(const BodyCase& c, std::ostream* out) { *out << c.name; }

class DecodeBodyText : public ::testing::TestWithParam<BodyCase> {};

TEST_P(DecodeBodyText, FollowsTheEncodingStandard) {
    const BodyCase& c = GetParam();
    EXPECT_EQ(decode_body_text(c.bytes, c.content_type), c.text);
}

// According to their names, these cases check that: a byte order mark beats the header and is
// removed, a missing or unknown charset falls back to UTF-8, a header with non-ASCII or control
// bytes is ignored as a whole, the first non-empty charset wins, labels are trimmed and
// case-blind, and a replacement encoding gives one U+FFFD for a non-empty body and nothing for an
// empty one.
const BodyCase body_cases[] = {
    {"Latin1LabelMeansWindows1252", "\x80\xE9\x93x\x94\x81",
     "text/plain; charset=iso-8859-1", "\u20AC\u00E9\u201Cx\u201D\u0081"},
    {"Utf16LeByteOrderMarkOverridesHeader", std::string("\xFF\xFEh\0i\0", 6),
     "text/plain; charset=windows-1252", "hi"},
    {"Utf16BeByteOrderMark", std::string("\xFE\xFF\0h\0\xE9", 6), std::nullopt, "h\u00E9"},
    {"Utf8ByteOrderMarkIsDropped", "\xEF\xBB\xBF\xC3\xA9", "text/plain; charset=utf-16le", "\u00E9"},
    {"NoHeaderMeansUtf8", "a\xFF" "b", std::nullopt, "a\uFFFD" "b"},
    {"NoCharsetMeansUtf8", "\xC3\xA9", "application/json", "\u00E9"},
    {"UnknownLabelMeansUtf8", "\xC3\xA9", "text/plain; charset=utf-32", "\u00E9"},
    {"InvalidMediaTypeMeansUtf8", "\xE9", "charset=latin1", "\uFFFD"},
    {"HeaderWithNonAsciiIsIgnored", "\xE9", "text/plain; charset=latin1; x=\xC3\xA9", "\uFFFD"},
    {"HeaderWithControlIsIgnored", "\xE9", "text/plain; charset=latin1\x01", "\uFFFD"},
    {"QuotedLabelWithBlanks", "\x82\xA0", "text/html;charset=\" Shift_JIS \"", "\u3042"},
    {"LabelCaseIgnored", "\xE9", "TEXT/Plain ; CHARSET=Latin1 ", "\u00E9"},
    {"FirstCharsetWins", "\xE9", "text/plain; charset=latin1; charset=utf-8", "\u00E9"},
    {"EmptyCharsetIsSkipped", "\xE9", "text/plain; charset=; charset=latin1", "\u00E9"},
    {"Utf16LabelIsLittleEndian", std::string("h\0", 2), "text/plain; charset=utf-16", "h"},
    {"ReplacementEncoding", "abc", "text/plain; charset=iso-2022-kr", "\uFFFD"},
    {"ReplacementEncodingOfNothing", "", "text/plain; charset=hz-gb-2312", ""},
    {"UserDefined", "a\x80\xFF", "text/plain; charset=x-user-defined", "a\uF780\uF7FF"},
    {"EmptyBody", "", std::nullopt, ""},
};

// gtest requires parameter names to be unique and made only of letters, digits and underscores, so
// each case's name must follow that rule.
INSTANTIATE_TEST_SUITE_P(Cases, DecodeBodyText, ::testing::ValuesIn(body_cases),
                         [](const auto& test) { return std::string(test.param.name); });

// A single decoder case: the bytes are decoded with encoding given directly, with no label or
// header involved.
struct DecoderCase {
    Encoding encoding;
    std::string bytes;
    std::string text;
};

// One telling sequence for each decoder: the right table is used, and malformed input becomes
// U+FFFD as the standard counts it.
const DecoderCase decoder_cases[] = {
    {Encoding::Utf8, "\xC3\xA9", "\u00E9"},
    {Encoding::Utf8, "\xF0\x80\x80", "\uFFFD\uFFFD\uFFFD"},
    {Encoding::Utf8, "\xED\xA0\x80" "a", "\uFFFD\uFFFD\uFFFD" "a"},
    {Encoding::Utf8, "\xC0\x80", "\uFFFD\uFFFD"},
    {Encoding::Utf8, "a\xE2\x82", "a\uFFFD"},
    {Encoding::Ibm866, "\x80\x1A\x1C\x7F", "\u0410\x1A\x1C\x7F"},
    {Encoding::Iso8859_2, "\xA1", "\u0104"},
    {Encoding::Iso8859_3, "\xA1", "\u0126"},
    {Encoding::Iso8859_4, "\xA2", "\u0138"},
    {Encoding::Iso8859_5, "\xB0", "\u0410"},
    {Encoding::Iso8859_6, "\xC7", "\u0627"},
    {Encoding::Iso8859_7, "\xC1", "\u0391"},
    {Encoding::Iso8859_8, "\xE0", "\u05D0"},
    {Encoding::Iso8859_8I, "\xE0", "\u05D0"},
    {Encoding::Iso8859_10, "\xA2", "\u0112"},
    {Encoding::Iso8859_13, "\xA1", "\u201D"},
    {Encoding::Iso8859_14, "\xA1", "\u1E02"},
    {Encoding::Iso8859_15, "\xA4", "\u20AC"},
    {Encoding::Iso8859_16, "\x80\xA4\xAA\xFF", "\u0080\u20AC\u0218\u00FF"},
    {Encoding::Koi8R, "\xC1\xAE", "\u0430\u255D"},
    {Encoding::Koi8U, "\xA4\xAE\xBE", "\u0454\u045E\u040E"},
    {Encoding::Macintosh, "\x80", "\u00C4"},
    {Encoding::Windows874, "\xA1\xDB\xFC", "\u0E01\uFFFD\uFFFD"},
    {Encoding::Windows1250, "\x8A", "\u0160"},
    {Encoding::Windows1251, "\xC0", "\u0410"},
    {Encoding::Windows1252, "\x80\x8D", "\u20AC\u008D"},
    {Encoding::Windows1253, "\xC1\xAA", "\u0391\uFFFD"},
    {Encoding::Windows1254, "\xD0", "\u011E"},
    {Encoding::Windows1255, "\xE0\xCA", "\u05D0\u05BA"},
    {Encoding::Windows1256, "\xC7", "\u0627"},
    {Encoding::Windows1257, "\xC0", "\u0104"},
    {Encoding::Windows1258, "\xC3", "\u0102"},
    {Encoding::XMacCyrillic, "\x80", "\u0410"},
    {Encoding::Gbk, "\xB0\xA1\x81\x30\x81\x30", "\u554A\u0080"},
    {Encoding::Gb18030, "\x81\x30\x81\x30", "\u0080"},
    {Encoding::Big5, "\xA4\x40", "\u4E00"},
    {Encoding::EucJp, "\xA4\xA2", "\u3042"},
    {Encoding::Iso2022Jp, "\x1B$B$\"\x1B(Bx", "\u3042x"},
    {Encoding::ShiftJis, "\x82\xA0", "\u3042"},
    {Encoding::EucKr, "\xB0\xA1", "\uAC00"},
    {Encoding::Utf16Be, std::string("\0\xE9\xD8\0", 4), "\u00E9\uFFFD"},
    {Encoding::Utf16Le, std::string("\xE9\0\0\xD8" "a\0h", 7), "\u00E9\uFFFD" "a\uFFFD"},
    {Encoding::Replacement, "x", "\uFFFD"},
    {Encoding::XUserDefined, "\x7F\x80", "\x7F\uF780"},
};

// EXPECT rather than ASSERT, so one wrong decoder does not hide the rest; the enum is streamed as
// an int because Encoding has no printer.
TEST(DecodeWith, EachDecoderMapsAndReplacesAsTheStandardDoes) {
    for (const DecoderCase& c : decoder_cases) {
        EXPECT_EQ(decode_with(c.encoding, c.bytes), c.text)
            << "encoding " << static_cast<int>(c.encoding);
    }
}

// Only ASCII whitespace at the ends is trimmed: "utf 8" has its blank inside, so it finds nothing,
// and so do an empty label and an unlisted one like utf-32.
TEST(EncodingForLabel, TrimsAndIgnoresCase) {
    const struct {
        const char* label;
        std::optional<Encoding> encoding;
    } cases[] = {
        {"utf-8", Encoding::Utf8},
        {"\t UNICODE-1-1-UTF-8\n\f", Encoding::Utf8},
        {"Latin1", Encoding::Windows1252},
        {"us-ascii", Encoding::Windows1252},
        {"UTF-16", Encoding::Utf16Le},
        {"unicodefffe", Encoding::Utf16Be},
        {"ms932", Encoding::ShiftJis},
        {"koi8-ru", Encoding::Koi8U},
        {"iso-2022-cn-ext", Encoding::Replacement},
        {"gb2312", Encoding::Gbk},
        {"utf-32", std::nullopt},
        {"utf 8", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(encoding_for_label(c.label), c.encoding) << c.label;
}

// Holds the label table to entries with no upper-case letters and no label listed twice.
TEST(EncodingLabels, AreLowerCaseAndUnique) {
    std::set<std::string_view> seen;
    for (const EncodingLabel& entry : encoding_labels()) {
        EXPECT_TRUE(seen.insert(entry.label).second) << entry.label;
        // Only ASCII A to Z is checked, since labels are ASCII.
        for (char c : entry.label) EXPECT_FALSE(c >= 'A' && c <= 'Z') << entry.label;
    }
}

// A missing or empty type or subtype, or a blank inside one, gives nullopt. A parameter without
// '=' or with a bad name is skipped, and later parameters still count. A quoted value has its
// backslash escapes removed. An unclosed quote runs to the end. The value comes back with its case
// unchanged.
TEST(ContentTypeCharset, ParsesTheMimeType) {
    const struct {
        const char* value;
        std::optional<std::string> charset;
    } cases[] = {
        {"text/plain; charset=UTF-8", "UTF-8"},
        {"  text/plain ;charset=\"a\\\"b\" ", "a\"b"},
        {"text/plain; charset=\"unterminated", "unterminated"},
        {"text/plain; foo; charset=x", "x"},
        {"text/plain; charset", std::nullopt},
        {"text/plain", std::nullopt},
        {"text/; charset=x", std::nullopt},
        {"/plain; charset=x", std::nullopt},
        {"te xt/plain; charset=x", std::nullopt},
        {"text/plain; ch@rset=x; charset=y", "y"},
        {"text/plain;\tcharset=x", "x"},
    };
    for (const auto& c : cases) EXPECT_EQ(content_type_charset(c.value), c.charset) << c.value;
}

} // namespace
} // namespace pv::cloud
