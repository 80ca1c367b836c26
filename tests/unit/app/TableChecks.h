// For the tests of --table on both targets: runs to feed it, and strict readers of what it
// writes (CSV by RFC 4180, XML well-formedness), so that a table is read back as a
// spreadsheet or a browser would read it.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace tablechecks {

using Json = nlohmann::json;

// A slot of a run: its label, status and figure in add-chain cycles; where core is set,
// the run's core figure is the chain one plus CoreOffset.
struct SlotOf {
    int Number;
    std::string Label;
    const char* Status = "measured";
    std::uint64_t Chain = 1000;
    bool Quiet = true;
};

constexpr std::uint64_t CoreOffset = 7;

inline Json RunWith(const std::vector<SlotOf>& slots, const std::string& cpu = "Test CPU", bool core = false,
                    const std::string& date = "2026-12-21T01:35:14Z", const std::string& os = "Linux 6.1, 64-bit") {
    Json list = Json::array();
    for (int number = 1; number <= 16; ++number) {
        Json entry = {{"number", number},   {"label", "Here can be your advertisement"},
                      {"size", 0},          {"status", "empty"},
                      {"readings", {nullptr, nullptr, nullptr, nullptr}}, {"steady", nullptr}};
        for (const SlotOf& slot : slots) {
            if (slot.Number != number) continue;
            entry["label"] = slot.Label;
            entry["status"] = slot.Status;
            if (std::string(slot.Status) != "measured") continue;
            entry["steady"] = {{"tsc", slot.Chain},
                               {"core", core ? Json(slot.Chain + CoreOffset) : Json()},
                               {"chain", slot.Chain},
                               {"quiet", slot.Quiet},
                               {"contention", slot.Quiet ? 0.01 : 0.6},
                               {"uncertainty", 0.002},
                               {"core_uncertainty", core ? Json(0.001) : Json()}};
        }
        list.push_back(entry);
    }
    return {{"program", "New Quendle"}, {"version", "1.30"}, {"date", date},          {"os", os},
            {"cpu", cpu},               {"cpu_level", 7},    {"core_cycles", core}, {"slots", list}};
}

// The three routines every fixture run has unless it says otherwise.
inline std::vector<SlotOf> BuiltIns(std::uint64_t mmx = 1800, std::uint64_t sse2 = 900, std::uint64_t avx2 = 450) {
    return {{1, "Morvik / MMX", "measured", mmx}, {2, "Dellan / SSE2", "measured", sse2},
            {5, "Quendle / AVX2", "measured", avx2}};
}

// RFC 4180 read strictly: records end in CR LF, a field is quoted (with "" for a quote, and
// anything else inside) or holds no comma, quote, CR or LF. False with where it failed.
inline bool ReadCsv(const std::string& text, std::vector<std::vector<std::string>>& records, std::string& fault) {
    records.clear();
    std::vector<std::string> record;
    std::string field;
    std::size_t at = 0;
    while (at < text.size()) {
        field.clear();
        if (text[at] == '"') {
            for (++at;; ++at) {
                if (at >= text.size()) return fault = "a quoted field is not closed", false;
                if (text[at] != '"') field += text[at];
                else if (at + 1 < text.size() && text[at + 1] == '"') field += text[at++];
                else break;
            }
            ++at;
        } else {
            while (at < text.size() && text[at] != ',' && text[at] != '\r' && text[at] != '\n') {
                if (text[at] == '"') return fault = "a quote inside an unquoted field at byte " + std::to_string(at), false;
                field += text[at++];
            }
        }
        record.push_back(field);
        if (at < text.size() && text[at] == ',') {
            ++at;
            continue;
        }
        if (text.compare(at, 2, "\r\n") != 0)
            return fault = "a record that does not end in CR LF at byte " + std::to_string(at), false;
        at += 2;
        records.push_back(record);
        record.clear();
    }
    return true;
}

constexpr std::size_t NoParent = static_cast<std::size_t>(-1);

// An element of an XML document: its name, its attributes in order, and the character
// data directly inside it with the references resolved.
struct XmlElement {
    std::string Name;
    std::vector<std::pair<std::string, std::string>> Attributes;
    std::string Text;
    std::size_t Parent;  // the index of the element it is in; NoParent for the root
    std::string Attribute(const std::string& name) const {
        for (const auto& [key, value] : Attributes)
            if (key == name) return value;
        return {};
    }
    bool HasClass(const std::string& name) const {
        const std::string classes = " " + Attribute("class") + " ";
        return classes.find(" " + name + " ") != std::string::npos;
    }
};

// XML 1.0 well-formedness as far as a writer of SVG can get it wrong: characters (UTF-8, no
// controls but tab and line ends, no U+FFFE or U+FFFF), names, quoted attributes without
// '<', references, tags that close in order, one root. False with the fault.
inline bool ReadXml(const std::string& text, std::vector<XmlElement>& elements, std::string& fault) {
    elements.clear();
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        std::size_t length = byte < 0x80 ? 1 : byte >> 5 == 6 ? 2 : byte >> 4 == 14 ? 3 : byte >> 3 == 30 ? 4 : 0;
        if (length == 0 || at + length > text.size()) return fault = "no UTF-8 at byte " + std::to_string(at), false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80)
                return fault = "no UTF-8 at byte " + std::to_string(at), false;
        if (length == 1 && byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r')
            return fault = "a control character at byte " + std::to_string(at), false;
        if (text.compare(at, 3, "\xEF\xBF\xBE") == 0 || text.compare(at, 3, "\xEF\xBF\xBF") == 0)
            return fault = "U+FFFE or U+FFFF at byte " + std::to_string(at), false;
        if (length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0)
            return fault = "a C1 control at byte " + std::to_string(at), false;
        at += length;
    }
    const auto isNameChar = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
               c == ':' || c == '.';
    };
    const auto resolve = [&](const std::string& raw, std::string& out) {
        out.clear();
        for (std::size_t at = 0; at < raw.size(); ++at) {
            if (raw[at] == '<') return fault = "a '<' in character data or a value", false;
            if (raw[at] != '&') {
                out += raw[at];
                continue;
            }
            const std::size_t end = raw.find(';', at);
            if (end == std::string::npos) return fault = "an '&' that starts no reference", false;
            const std::string name = raw.substr(at + 1, end - at - 1);
            if (name == "amp") out += '&';
            else if (name == "lt") out += '<';
            else if (name == "gt") out += '>';
            else if (name == "quot") out += '"';
            else if (name == "apos" || name == "#39") out += '\'';
            else return fault = "the reference &" + name + "; (no entity of XML)", false;
            at = end;
        }
        return true;
    };
    std::vector<std::size_t> open;
    bool rootClosed = false;
    std::size_t at = 0;
    if (text.compare(0, 5, "<?xml") == 0) at = text.find("?>") + 2;
    while (at < text.size()) {
        const std::size_t tag = text.find('<', at);
        std::string data;
        if (!resolve(text.substr(at, tag - at), data)) return false;
        if (!open.empty()) elements[open.back()].Text += data;
        else if (data.find_first_not_of(" \t\r\n") != std::string::npos)
            return fault = "text outside the root element", false;
        if (tag == std::string::npos) break;
        const std::size_t close = text.find('>', tag);
        if (close == std::string::npos) return fault = "a tag that is not closed", false;
        const std::string inside = text.substr(tag + 1, close - tag - 1);
        at = close + 1;
        if (!inside.empty() && inside[0] == '/') {
            if (open.empty() || elements[open.back()].Name != inside.substr(1))
                return fault = "the end tag </" + inside.substr(1) + "> closes no open element of that name", false;
            open.pop_back();
            rootClosed = open.empty();
            continue;
        }
        if (rootClosed) return fault = "a second root element", false;
        XmlElement element;
        element.Parent = open.empty() ? NoParent : open.back();
        std::size_t k = 0;
        while (k < inside.size() && isNameChar(inside[k])) element.Name += inside[k++];
        if (element.Name.empty()) return fault = "a tag without a name: <" + inside + ">", false;
        bool empty = false;
        while (k < inside.size()) {
            if (inside[k] == ' ' || inside[k] == '\n') {
                ++k;
                continue;
            }
            if (inside[k] == '/' && k + 1 == inside.size()) {
                empty = true;
                break;
            }
            std::string name;
            while (k < inside.size() && isNameChar(inside[k])) name += inside[k++];
            if (name.empty() || k + 1 >= inside.size() || inside[k] != '=' || (inside[k + 1] != '"' && inside[k + 1] != '\''))
                return fault = "an attribute that is not name=\"value\" in <" + element.Name + ">", false;
            const char quote = inside[k + 1];
            const std::size_t end = inside.find(quote, k + 2);
            if (end == std::string::npos) return fault = "an attribute's value that is not closed", false;
            std::string value;
            if (!resolve(inside.substr(k + 2, end - k - 2), value)) return false;
            for (const auto& existing : element.Attributes)
                if (existing.first == name) return fault = "the attribute " + name + " twice", false;
            element.Attributes.emplace_back(name, value);
            k = end + 1;
        }
        elements.push_back(element);
        if (!empty) open.push_back(elements.size() - 1);
        else rootClosed = open.empty();
    }
    if (!open.empty()) return fault = "<" + elements[open.back()].Name + "> is not closed", false;
    if (elements.empty()) return fault = "no element", false;
    return true;
}

}  // namespace tablechecks
