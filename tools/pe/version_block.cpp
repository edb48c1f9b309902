/*
 * Encodes version settings as a tree of length-prefixed nodes, and decodes such a block into its
 * numbers, strings and translations. Encoding works bottom-up, because Node needs finished
 * children to fill in a length: strings, then their table, then the two info nodes and the root.
 * Decoding goes top-down through ReadNode, which cuts a node's view to its declared length and
 * stops at the string level. The fixed part holds versions as binary numbers, while the strings
 * keep the text as given.
 */
#include "tools/pe/version_block.h"

#include "tools/base/text_encoding.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace tovemira {

namespace {

const uint32_t FIXED_SIGNATURE = 0xFEEF04BD;
const uint32_t FIXED_STRUCTURE_VERSION = 0x00010000;
const uint32_t FIXED_FLAGS_MASK = 0x3F;
const uint32_t FILE_OS_NT_WINDOWS32 = 0x00040004;
const uint32_t FILE_TYPE_APP = 1;
const size_t FIXED_INFO_SIZE = 52;
const size_t NODE_HEADER_SIZE = 6;
const int MAX_DEPTH = 4;   // VS_VERSION_INFO / StringFileInfo / table / string

void Pad4(Bytes &out) {
    while (out.size() % 4 != 0) out.push_back(0);
}

Bytes Utf16Bytes(std::u16string_view text) {
    Bytes out;
    for (char16_t c : text) Append16(out, uint16_t(c));
    Append16(out, 0);
    return out;
}

// One node: header, key, value and children, each child on a 4-byte
// boundary. `valueLength` counts bytes for binary values, UTF-16 units
// (NUL included) for texts.
Bytes Node(std::u16string_view key, ByteView value, uint16_t valueLength, bool text, const std::vector<Bytes> &children) {
    Bytes out(NODE_HEADER_SIZE, 0);
    AppendBytes(out, Utf16Bytes(key));
    Pad4(out);
    AppendBytes(out, value);
    for (const Bytes &child : children) {
        Pad4(out);
        AppendBytes(out, child);
    }
    // The length field has 16 bits, so this must come before the cast. Padding between children
    // counts in the parent's length, not the child's: a 42-byte child is followed by its sibling
    // 44 bytes after its own start.
    if (out.size() > 0xFFFF) throw FormatError("the version block is too large");
    Put16(out, 0, uint16_t(out.size()));
    Put16(out, 2, valueLength);
    Put16(out, 4, text ? 1 : 0);
    return out;
}

// "ProductName" with the value "Demo" takes 6 + 24 bytes, 2 of padding and 10 of value: length 42,
// value length 5. A value too long for the 16-bit cast is refused in Node, as its bytes alone
// exceed the limit there.
Bytes StringNode(const std::string &name, const std::string &utf8) {
    Bytes value = Utf16Bytes(Utf8ToUtf16(utf8));
    return Node(Utf8ToUtf16(name), value, uint16_t(value.size() / 2), true, {});
}

Bytes FixedInfo(const VersionNumber &file, const VersionNumber &product) {
    Bytes out;
    Append32(out, FIXED_SIGNATURE);
    Append32(out, FIXED_STRUCTURE_VERSION);
    for (const VersionNumber *n : {&file, &product}) {
        Append32(out, uint32_t((*n)[0]) << 16 | (*n)[1]);
        Append32(out, uint32_t((*n)[2]) << 16 | (*n)[3]);
    }
    Append32(out, FIXED_FLAGS_MASK);
    Append32(out, 0);                       // flags: a release build
    Append32(out, FILE_OS_NT_WINDOWS32);
    Append32(out, FILE_TYPE_APP);
    Append32(out, 0);                       // subtype
    Append32(out, 0);                       // date: none, so the block depends on the config alone
    Append32(out, 0);
    return out;
}

// Eight hex digits and a NUL fill the buffer. Language and code page must be the pair
// BuildVersionBlock stores under Translation, since Windows programs derive the table's name from
// it.
std::string TableName() {
    char name[9];
    std::snprintf(name, sizeof name, "%04X%04X", unsigned(VERSION_LANGUAGE), unsigned(VERSION_CODE_PAGE));
    return name;
}

struct RawNode {
    std::string key;
    uint16_t valueLength = 0;
    uint16_t type = 0;
    ByteView value;
    std::vector<RawNode> children;
};

size_t Align4(size_t n) { return (n + 3) / 4 * 4; }

// The UTF-16 text at the start of `data`, up to its NUL or its end; `used`
// gets the bytes read, NUL included.
std::string ReadUtf16(ByteView data, size_t *used) {
    std::u16string text;
    size_t i = 0;
    for (; i + 1 < data.size; i += 2) {
        char16_t c = char16_t(data.U16(i, "a version text"));
        if (c == 0) {
            i += 2;
            break;
        }
        text += c;
    }
    if (used) *used = i;
    return Utf16ToUtf8(text);
}

RawNode ReadNode(ByteView data, int depth) {
    RawNode node;
    uint16_t length = data.U16(0, "a version node");
    // The lower bound also keeps the loop over children moving: a child has at least 6 bytes, so
    // `at` grows by 8 or more.
    if (length < NODE_HEADER_SIZE || length > data.size) throw FormatError("a version node's length is out of range");
    ByteView body(data.data, length);
    node.valueLength = body.U16(2, "a version node");
    node.type = body.U16(4, "a version node");
    size_t keyBytes = 0;
    node.key = ReadUtf16(ByteView(body.data + NODE_HEADER_SIZE, length - NODE_HEADER_SIZE), &keyBytes);
    // A node may end right after its key with no padding; without the clamp the subtraction below
    // would wrap.
    size_t valueStart = std::min<size_t>(Align4(NODE_HEADER_SIZE + keyBytes), length);
    // Type 1 counts UTF-16 units, other types bytes: 5 units make 10 bytes. A value length beyond
    // the node's end is cut, not refused.
    size_t valueBytes = std::min<size_t>(node.type == 1 ? node.valueLength * 2u : node.valueLength, length - valueStart);
    node.value = ByteView(body.data + valueStart, valueBytes);
    if (depth >= MAX_DEPTH) return node;
    for (size_t at = Align4(valueStart + valueBytes); at + NODE_HEADER_SIZE <= length;) {
        RawNode child = ReadNode(ByteView(body.data + at, length - at), depth + 1);
        at = Align4(at + body.U16(at, "a version node"));
        node.children.push_back(std::move(child));
    }
    return node;
}

VersionNumber FixedNumber(ByteView fixed, size_t offset) {
    uint32_t high = fixed.U32(offset, "the fixed version"), low = fixed.U32(offset + 4, "the fixed version");
    return {uint16_t(high >> 16), uint16_t(high), uint16_t(low >> 16), uint16_t(low)};
}

}  // namespace

// Built once and never changed, so the pointers FindVersionField returns stay valid. Its order is
// the order of the strings in a built block.
const std::vector<VersionField> &VersionFields() {
    static const std::vector<VersionField> fields = {
        {"company", "CompanyName", &VersionSettings::company, false},
        {"description", "FileDescription", &VersionSettings::description, false},
        {"file_version", "FileVersion", &VersionSettings::fileVersion, true},
        {"copyright", "LegalCopyright", &VersionSettings::copyright, false},
        {"product_name", "ProductName", &VersionSettings::productName, false},
        {"product_version", "ProductVersion", &VersionSettings::productVersion, true},
    };
    return fields;
}

const VersionField *FindVersionField(std::string_view key) {
    for (const VersionField &f : VersionFields())
        if (key == f.key) return &f;
    return nullptr;
}

// Missing parts are 0 and text after the number is ignored: "1.2 beta" gives 1.2.0.0. A dot right
// after a part calls for another digit, so "1." throws.
VersionNumber ParseVersionNumber(std::string_view text) {
    VersionNumber number{};
    size_t i = 0;
    for (size_t part = 0; part < number.size(); ++part) {
        if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i])))
            throw FormatError("must start with a version number such as 1.2.3.4");
        unsigned long value = 0;
        for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
            value = value * 10 + unsigned(text[i] - '0');
            if (value > 0xFFFF) throw FormatError("each part of a version number must lie within 0 to 65535");
        }
        number[part] = uint16_t(value);
        // On the fourth part the dot is left in place, so the check below sees it and rejects
        // "1.2.3.4.5".
        if (i >= text.size() || text[i] != '.' || part + 1 == number.size()) break;
        ++i;
    }
    if (i < text.size() && (text[i] == '.' || std::isdigit(static_cast<unsigned char>(text[i]))))
        throw FormatError("a version number has at most four parts");
    return number;
}

std::string VersionNumberText(const VersionNumber &n) {
    return std::to_string(n[0]) + "." + std::to_string(n[1]) + "." + std::to_string(n[2]) + "." + std::to_string(n[3]);
}

Bytes BuildVersionBlock(const VersionSettings &given) {
    VersionSettings settings = given;
    if (!settings.productVersion) settings.productVersion = settings.fileVersion;
    if (!settings.description) settings.description = settings.productName;
    VersionNumber file{}, product{};
    if (settings.fileVersion) file = ParseVersionNumber(*settings.fileVersion);
    if (settings.productVersion) product = ParseVersionNumber(*settings.productVersion);

    std::vector<Bytes> strings;
    for (const VersionField &f : VersionFields())
        if (settings.*f.member) strings.push_back(StringNode(f.name, *(settings.*f.member)));
    Bytes table = Node(Utf8ToUtf16(TableName()), {}, 0, true, strings);
    Bytes stringInfo = Node(u"StringFileInfo", {}, 0, true, {table});
    Bytes translation;
    Append16(translation, VERSION_LANGUAGE);
    Append16(translation, VERSION_CODE_PAGE);
    Bytes var = Node(u"Translation", translation, uint16_t(translation.size()), false, {});
    Bytes varInfo = Node(u"VarFileInfo", {}, 0, true, {var});
    Bytes fixed = FixedInfo(file, product);
    return Node(u"VS_VERSION_INFO", fixed, uint16_t(fixed.size()), false, {stringInfo, varInfo});
}

VersionBlock ReadVersionBlock(ByteView data) {
    RawNode root = ReadNode(data, 1);
    if (root.key != "VS_VERSION_INFO") throw FormatError("the block is not a VS_VERSION_INFO");
    // The size test comes first, because ReadNode may have cut the value short of the signature.
    if (root.value.size < FIXED_INFO_SIZE || root.value.U32(0, "the fixed version") != FIXED_SIGNATURE)
        throw FormatError("the fixed version information is missing");
    VersionBlock block;
    block.fileVersion = FixedNumber(root.value, 8);
    block.productVersion = FixedNumber(root.value, 16);
    for (const RawNode &info : root.children) {
        if (info.key == "StringFileInfo" && !info.children.empty()) {
            // Further string tables in the same node are skipped.
            const RawNode &table = info.children.front();
            block.table = table.key;
            for (const RawNode &s : table.children) block.strings.push_back({s.key, ReadUtf16(s.value, nullptr)});
        } else if (info.key == "VarFileInfo") {
            // Each translation holds the language in its low half and the code page in its high
            // half; fewer than 4 trailing bytes are ignored.
            for (const RawNode &var : info.children)
                for (size_t at = 0; var.key == "Translation" && at + 4 <= var.value.size; at += 4)
                    block.translations.push_back(var.value.U32(at, "a translation"));
        }
    }
    return block;
}

}  // namespace tovemira
