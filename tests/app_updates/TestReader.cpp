/*
 * Feeds short XML texts to the appcast reader and plain texts to the signature block matcher, and
 * checks what is taken, skipped or refused. Reader::read returns an optional list: no value means
 * the text is not a document, an empty list means a sound document without a usable item, so the
 * tests assert the optional before they look at items. For signature blocks, match takes a whole
 * block and find gives the position where one begins.
 */
#include <gtest/gtest.h>

#include <string>

#include "app_updates/Reader.h"
#include "app_updates/SignatureBlock.h"
#include "tests/app_updates/SignedFeeds.h"

namespace cobaltine {
namespace {

using appcast::Reader;
using testing::feedDocument;
using testing::feedItem;

TEST(ReaderTest, NamesKeepTheirPrefixWithoutNamespaceProcessing) {
    // The same namespace under another prefix is not "sparkle:".
    const auto items = Reader::read(
        "<rss xmlns:sp=\"http://www.andymatuschak.org/xml-namespaces/sparkle\"><item>"
        "<sp:version>5</sp:version><sp:shortVersionString>1.0</sp:shortVersionString></item>"
        "</rss>");
    ASSERT_TRUE(items);
    EXPECT_TRUE(items->empty());
}

TEST(ReaderTest, CdataAddsNothingAndTextIsTrimmed) {
    // The literal is split after \xA0 because a hex escape takes every hex digit that follows, so
    // a "1" next to it would join the escape. The trimmed characters are U+00A0 in front and
    // U+2028 behind, and &#46; is a full stop.
    const auto items = Reader::read(feedDocument(
        "<item><sparkle:version><![CDATA[99]]>\n  12 <!-- a comment -->\t</sparkle:version>"
        "<sparkle:shortVersionString>\xC2\xA0"
        "1.2&#46;3\xE2\x80\xA8</sparkle:shortVersionString>"
        "</item>"));
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 1u);
    EXPECT_EQ((*items)[0].build, 12);
    EXPECT_EQ((*items)[0].version, "1.2.3");
}

TEST(ReaderTest, FieldsBelongToTheirItemOnly) {
    // Sparkle elements outside an item, and an enclosure outside one, are ignored; an item opened
    // inside an open one starts afresh.
    const auto items = Reader::read(feedDocument(
        "<sparkle:version>3</sparkle:version><enclosure sparkle:shortVersionString=\"3.0\"/>"
        "<item><sparkle:version>4</sparkle:version>" +
        feedItem("5", "5.0") + "</item>"));
    ASSERT_TRUE(items);
    // Builds 3, 4 and 5 differ, so the one left shows its origin: the inner item. The outer
    // closing tag adds no second entry.
    ASSERT_EQ(items->size(), 1u);
    EXPECT_EQ((*items)[0].build, 5);
}

TEST(ReaderTest, NoExternalEntityIsLoaded) {
    const auto items = Reader::read(
        "<!DOCTYPE rss [<!ENTITY outside SYSTEM \"file:///etc/hostname\">]><rss><item>"
        "<sparkle:version>7</sparkle:version>"
        "<sparkle:shortVersionString>1.0&outside;</sparkle:shortVersionString></item></rss>");
    // The reference is skipped or refused; either way nothing of the file is read.
    if (items) {
        ASSERT_EQ(items->size(), 1u);
        EXPECT_EQ((*items)[0].version, "1.0");
    }
}

TEST(ReaderTest, MalformedXmlIsNoDocument) {
    // In order: no text, an unclosed root, a mismatched end tag, two roots, and a control
    // character XML 1.0 forbids.
    for (const char* text : {"", "<rss>", "<rss></channel>", "<rss/><rss/>", "<rss>\x01</rss>"})
        EXPECT_FALSE(Reader::read(text)) << text;
}

TEST(SignatureBlockTest, OnlyAWholeBlockMatches) {
    const std::string good = "<!-- sparkle-signatures:\nedSignature: AB+/=\nlength: 123456\n-->";
    const std::string spaced = good + " \r\n\t";
    const auto block = SignatureBlock::match(spaced);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->signature, "AB+/=");
    EXPECT_EQ(block->length, 123456);
    for (const std::string& text :
         {good + "x", good.substr(0, good.size() - 1), std::string("<!-- sparkle-signatures:\n"),
          std::string("<!-- sparkle-signatures:\nedSignature: \nlength: 1\n-->"),
          std::string("<!-- sparkle-signatures:\nedSignature: AB\nlength: \n-->"),
          std::string("<!-- sparkle-signatures:\nedSignature: AB\nlength: 1234567\n-->"),
          std::string("<!-- sparkle-signatures:\nedSignature: A B\nlength: 1\n-->"),
          std::string(" <!-- sparkle-signatures:\nedSignature: AB\nlength: 1\n-->")})
        EXPECT_FALSE(SignatureBlock::match(text)) << text;
    // The marker is 25 characters long with its newline: the first starts at 1, "b" stands at 26
    // and the second starts at 27, so find gives the last one. Below, a space in place of the
    // newline is no marker.
    EXPECT_EQ(SignatureBlock::find("a<!-- sparkle-signatures:\nb<!-- sparkle-signatures:\n"), 27u);
    EXPECT_FALSE(SignatureBlock::find("<!-- sparkle-signatures: "));
}

}  // namespace
}  // namespace cobaltine
