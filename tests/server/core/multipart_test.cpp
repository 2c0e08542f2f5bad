// The one multipart reader: parts, their names and types, and what it refuses.
#include "server/core/multipart.h"

#include <gtest/gtest.h>

namespace {
namespace TAVRIN_UNIT {

using backend::Multipart;
using backend::MultipartFault;
using backend::readMultipart;

// Every body here spells this boundary out as "--XyZ", so the two must change together.
const QByteArray kFormType = "multipart/form-data; boundary=XyZ";

// Builds one part up to the line break that belongs to the next delimiter, so the reader should
// give back `bytes` without that break. The caller must append another part or the closing
// "--XyZ--".
QByteArray formPart(const QByteArray &disposition, const QByteArray &bytes, const QByteArray &type = {})
{
    QByteArray out = "--XyZ\r\nContent-Disposition: " + disposition + "\r\n";
    // Without a type the header line is left out entirely, not sent empty.
    if (!type.isEmpty())
        out += "Content-Type: " + type + "\r\n";
    return out + "\r\n" + bytes + "\r\n";
}

TEST(Multipart, ReadsNamesFileNamesTypesAndBytes)
{
    // The second line starts with the delimiter text but goes on with other words, so a reader
    // that only matches "\r\n--XyZ" would cut the file short here.
    const QByteArray bytes = "line one\r\n--XyZ is not a delimiter here\r\n-- and neither is this";
    const QByteArray body =
        "a preamble line\r\n" + formPart(R"(form-data; name="owner_type")", "staff")
        + formPart(R"(form-data; name="file"; filename="a;b %22c%22.pdf")", bytes, "application/pdf")
        + formPart("form-data; name=note", "") + "--XyZ--\r\nan epilogue";
    const Multipart form = readMultipart(kFormType, body, "form-data");
    ASSERT_TRUE(form.ok());
    // Fatal, because the checks below index the parts.
    ASSERT_EQ(form.parts.size(), 3u);
    EXPECT_EQ(form.parts[0].name, "owner_type");
    EXPECT_FALSE(form.parts[0].fileName.has_value());
    EXPECT_EQ(form.parts[0].bytes, "staff");
    EXPECT_EQ(form.parts[1].name, "file");
    // The semicolon inside the quotes must not end the parameter, and each %22 comes back as a
    // quote mark.
    EXPECT_EQ(form.parts[1].fileName, QStringLiteral("a;b \"c\".pdf"));
    EXPECT_EQ(form.parts[1].contentType, "application/pdf");
    EXPECT_EQ(form.parts[1].bytes, bytes);
    EXPECT_EQ(form.parts[2].name, "note"); // an unquoted name
    // A part with no bytes still counts as a part.
    EXPECT_EQ(form.parts[2].bytes, "");

    // A quoted boundary, a part without header lines, and related parts.
    const QByteArray related = "--b 1\r\n\r\n{}\r\n--b 1\r\nContent-Type: image/png\r\n\r\npng\r\n--b 1--";
    // The boundary holds a space, so it has to be quoted. The first part's blank line follows its
    // delimiter directly, and the body ends at the closing dashes with no line break.
    const Multipart two = readMultipart(R"(multipart/related; boundary="b 1")", related, "related");
    ASSERT_TRUE(two.ok());
    ASSERT_EQ(two.parts.size(), 2u);
    EXPECT_EQ(two.parts[0].bytes, "{}");
    EXPECT_EQ(two.parts[1].contentType, "image/png");
    EXPECT_EQ(two.parts[1].bytes, "png");
}

TEST(Multipart, AFileNameIsNeverTakenForTheName)
{
    // Both "filename=" and "xname=" contain "name=" and stand before the real parameter, so a
    // plain text search would return "file" for each part.
    const QByteArray body = formPart(R"(form-data; filename="file"; name="picture")", "x")
                            + formPart(R"(form-data; xname="file"; name="other")", "y") + "--XyZ--";
    const Multipart form = readMultipart(kFormType, body, "form-data");
    ASSERT_TRUE(form.ok());
    ASSERT_EQ(form.parts.size(), 2u);
    EXPECT_EQ(form.parts[0].name, "picture");
    EXPECT_EQ(form.parts[0].fileName, QStringLiteral("file"));
    EXPECT_EQ(form.parts[1].name, "other");
}

TEST(Multipart, RefusesWhatIsNotAWholeBodyOfTheType)
{
    const QByteArray one = formPart(R"(form-data; name="a")", "1");
    QByteArray eleven;
    for (int i = 0; i < 11; ++i)
        eleven += one;
    struct Case
    {
        const char *what;
        QByteArray contentType, body;
        MultipartFault fault;
    };
    // Each row breaks one thing. The 201-byte boundary comes with an empty body and must still be
    // NotMultipart, so the content type is judged before the body.
    const Case cases[] = {
        {"no content type", "", one + "--XyZ--", MultipartFault::NotMultipart},
        {"another subtype", "multipart/mixed; boundary=XyZ", one + "--XyZ--", MultipartFault::NotMultipart},
        {"JSON", "application/json", "{}", MultipartFault::NotMultipart},
        {"no boundary", "multipart/form-data", one + "--XyZ--", MultipartFault::NotMultipart},
        {"an empty boundary", "multipart/form-data; boundary=\"\"", one + "--XyZ--", MultipartFault::NotMultipart},
        {"a boundary of 201 bytes", "multipart/form-data; boundary=" + QByteArray(201, 'b'), "",
         MultipartFault::NotMultipart},
        {"no closing delimiter", kFormType, one, MultipartFault::Malformed},
        {"no delimiter at all", kFormType, "just bytes", MultipartFault::Malformed},
        {"a part without its blank line", kFormType, "--XyZ\r\nContent-Type: a/b\r\nbytes\r\n--XyZ--",
         MultipartFault::Malformed},
        {"a part head over 8 KB", kFormType, "--XyZ\r\nX-Pad: " + QByteArray(9000, 'p') + "\r\n\r\nbytes\r\n--XyZ--",
         MultipartFault::Malformed},
        {"eleven parts", kFormType, eleven + "--XyZ--", MultipartFault::TooManyParts},
    };
    for (const Case &c : cases) {
        const Multipart form = readMultipart(c.contentType, c.body, "form-data");
        EXPECT_EQ(form.fault, c.fault) << c.what;
        // Holds even where whole parts came before the fault, as in the eleven parts or the body
        // that is never closed.
        EXPECT_TRUE(form.parts.empty()) << c.what;
    }
    QByteArray ten;
    for (int i = 0; i < 10; ++i)
        ten += one;
    // Ten parts pass and eleven fail, which pins the limit from both sides.
    EXPECT_TRUE(readMultipart(kFormType, ten + "--XyZ--", "form-data").ok());
}

} // namespace TAVRIN_UNIT
} // namespace
