/*
 * Tests the guard that screens patch XML text before the framework parser ever sees it.
 * isAcceptable judges raw UTF-8 bytes with a byte count, while parseText and parseStateBlock
 * return a parsed element, or null when the guard refuses. The cases cover fixtures the processor
 * itself writes, syntax the guard must accept or refuse, a nesting limit at maxDepth, a size cap
 * at maxInputBytes, and the layout of the framework's binary state block. One test also wraps a
 * refused deep document in a state block and checks that setStateInformation leaves the
 * processor's written state unchanged.
 */
#include "PatchXmlGuard.h"
#include "ProcessorTestSupport.h"

using namespace ProcessorTestSupport;

namespace
{
// Passes the UTF-8 byte count rather than the character count, so multi-byte characters are
// measured the same way the guard and parser see them.
bool accepts (const juce::String& text)
{
    return PatchXmlGuard::isAcceptable (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

// Opens depth elements and then closes them all, so depth 2 gives <a><a></a></a> and the nesting
// depth is exactly the argument.
juce::String nested (int depth)
{
    return juce::String::repeatedString ("<a>", depth) + juce::String::repeatedString ("</a>", depth);
}
} // namespace

TEST (PatchXmlGuard, AcceptsWhatTheProductWrites)
{
    // Each fixture is real writer output, so the guard must accept it and the parser must also
    // produce an element from it.
    for (const auto* name : { "state-default.xml", "current-program-default.xml", "preset-default.zorta", "preset-edited.zorta" })
    {
        const auto text = fixtureText (name);
        EXPECT_TRUE (accepts (text)) << name;
        EXPECT_NE (PatchXmlGuard::parseText (text.toRawUTF8(), text.getNumBytesAsUTF8()), nullptr) << name;
    }

    auto processor = makeProcessor();
    // A preset path with XML-special characters and multi-byte UTF-8 must still leave the written
    // state in a form the guard accepts.
    processor->programs.setPresetPath (0, 0, juce::CharPointer_UTF8 ("a & b \"c\" <d> 'e' caf\xc3\xa9 \xf0\x9f\x8e\xb8"));
    EXPECT_TRUE (accepts (processor->writePatchXml (false)->toString()));
}

TEST (PatchXmlGuard, SyntaxCases)
{
    struct Case { const char* text; bool accepted; };
    // Refused cases include document types, undeclared entities, character references to NUL,
    // surrogates or beyond the last code point, malformed attributes and tags, unterminated
    // sections, text mixed with processing instructions, and bytes that are not UTF-8.
    const Case cases[] = {
        { "<a/>", true },
        { "  <?xml version=\"1.0\"?>\n<!-- c --><a x='1' y = \"2\">t&amp;&lt;&#233;&#x1F3B8;<![CDATA[<<]]><?pi?><!-- <b> --><b/></a>", true },
        { "<a></a> trailing text is ignored by the parser", true },
        { "<a>", false },                                   // unclosed
        { "<a><b></a>", false },
        { "", false },
        { "text", false },
        { "<!DOCTYPE a [<!ENTITY e \"&e;\">]><a>&e;</a>", false },   // document types expand entities recursively
        { "<a>&e;</a>", false },
        { "<a>&#0;</a>", false },
        { "<a>&#xD800;</a>", false },
        { "<a>&#1114112;</a>", false },
        { "<a>&amp</a>", false },
        { "<a b=c/>", false },
        { "<a b=\"x<y\"/>", false },
        { "<a b=\"unterminated/>", false },
        { "< a/>", false },
        { "<a b='1'c='2'/>", false },
        { "<a><!DOCTYPE x></a>", false },
        { "<a><!-- unterminated </a>", false },
        { "<a><![CDATA[ unterminated </a>", false },
        { "<a></ a>", false },
        { "<a><?pi?>text</a>", false },                      // the parser never returns from these
        { "<a>t <?pi?> <!-- c --><?pi?> &amp;</a>", false },
        { "<a><?pi?> <!-- c --> <?pi?><b/></a>", true },
        { "<a>\xff\xfe</a>", false },                         // not UTF-8
    };

    for (const auto& c : cases)
        EXPECT_EQ (PatchXmlGuard::isAcceptable (c.text, std::strlen (c.text)), c.accepted) << c.text;

    // The parser stops at a NUL byte, so the check does too.
    const char withNul[] = "<a></a>\0<b>";
    // The byte count reaches past the NUL, yet the text is accepted because the document has
    // already closed before it.
    EXPECT_TRUE (PatchXmlGuard::isAcceptable (withNul, sizeof (withNul) - 1));
    const char nulInside[] = "<a>\0</a>";
    // Here the NUL cuts the document off while <a> is still open, so the text is refused.
    EXPECT_FALSE (PatchXmlGuard::isAcceptable (nulInside, sizeof (nulInside) - 1));
}

TEST (PatchXmlGuard, RefusesDeepNestingBeforeTheParserSeesIt)
{
    // maxDepth is the deepest nesting accepted; a single extra level is refused.
    EXPECT_TRUE (accepts (nested (PatchXmlGuard::maxDepth)));
    EXPECT_FALSE (accepts (nested (PatchXmlGuard::maxDepth + 1)));

    // Deep enough to overflow the parser's stack; the guard refuses it at once.
    const auto deep = nested (100000);
    EXPECT_EQ (PatchXmlGuard::parseText (deep.toRawUTF8(), deep.getNumBytesAsUTF8()), nullptr);

    // Self-closing and closed siblings do not add depth.
    EXPECT_TRUE (accepts ("<a>" + juce::String::repeatedString ("<b/><c></c>", 10000) + "</a>"));

    auto processor = makeProcessor();
    const auto before = processor->writePatchXml (false)->toString();
    // Frames the deep document the way the framework does, with the magic value and then the
    // text's byte length, so the refusal is tested through the host-facing state call.
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) deep.getNumBytesAsUTF8());
    out << deep;
    processor->setStateInformation (out.getData(), (int) out.getDataSize());
    EXPECT_EQ (processor->writePatchXml (false)->toString(), before);
}

TEST (PatchXmlGuard, RefusesOversizedInput)
{
    // maxInputBytes / 4 copies of the four-byte <b/> already fill the limit, so the seven wrapper
    // bytes push the text over it, whatever the remainder of the division; dropping the first
    // eight bytes brings it back under.
    const auto body = juce::String::repeatedString ("<b/>", (int) (PatchXmlGuard::maxInputBytes / 4));
    EXPECT_FALSE (accepts ("<a>" + body + "</a>"));
    EXPECT_TRUE (accepts ("<a>" + body.substring (8) + "</a>"));
}

TEST (PatchXmlGuard, StateBlockLayout)
{
    juce::MemoryBlock block;
    // copyXmlToBinary writes the framework's block for an element, and parseStateBlock must read
    // it back with the same tag name.
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("morvexPatch"), block);
    auto xml = PatchXmlGuard::parseStateBlock (block.getData(), (int) block.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "morvexPatch");

    // Eight bytes are only the header, with no text after it; a null pointer and a negative size
    // are each refused with null as well.
    EXPECT_EQ (PatchXmlGuard::parseStateBlock (block.getData(), 8), nullptr);
    EXPECT_EQ (PatchXmlGuard::parseStateBlock (nullptr, 100), nullptr);
    EXPECT_EQ (PatchXmlGuard::parseStateBlock (block.getData(), -5), nullptr);
}
