#include "System/Script/ScriptReference.h"

#include "Platform/LuaBind/ClassInfo.h"

#include <map>
#include <sstream>

namespace OrvaneEngine
{
using LuaBind::EntryKind;
using LuaBind::RecordEntry;

namespace
{
// One namespace or class, gathered over every time it was opened.
struct Section
{
    std::string name;
    bool isClass = false;
    bool isNamespace = false;
    std::string base;
    std::vector<const RecordEntry*> entries; // a name once, at its first place
    std::map<std::string, std::size_t> places;
};

std::string Code(const std::string& text)
{
    return "`" + text + "`";
}

std::string Parameters(const RecordEntry& e)
{
    std::string text = "(";
    for (std::size_t i = 0; i < e.parameters.size(); ++i)
        text += (i ? ", " : "") + e.parameters[i].Name(true);
    return text + ")";
}

void WriteEntry(std::ostringstream& out, const Section& section, const RecordEntry& e)
{
    const bool callable = e.kind == EntryKind::Constructor || e.kind == EntryKind::Function ||
                          e.kind == EntryKind::Method || e.kind == EntryKind::Operator;
    std::string entry = e.kind == EntryKind::Constructor ? section.name : e.name;
    std::string notes;
    if (e.kind == EntryKind::Method || e.kind == EntryKind::Operator)
        notes = e.isConst ? "also on a read-only reference" : "";
    else if (e.kind == EntryKind::Property)
        notes = e.isConst ? "read-only" : "read and write";
    else if (e.kind == EntryKind::Constant)
        notes = "= " + e.value + ", read-only";
    const bool hasResult = e.kind != EntryKind::Constructor;
    out << "| " << Code(entry) << " | " << LuaBind::KindName(e.kind) << " | " << (callable ? Code(Parameters(e)) : "")
        << " | " << (hasResult ? e.result.Name(false) : "") << " | " << notes << " |\n";
}
}

std::string ScriptReference(const std::vector<RecordEntry>& record)
{
    std::vector<Section> sections;
    std::map<std::string, std::size_t> byName;
    const auto sectionOf = [&](const std::string& name) -> Section& {
        const auto [found, added] = byName.emplace(name, sections.size());
        if (added)
        {
            sections.emplace_back();
            sections.back().name = name;
        }
        return sections[found->second];
    };
    for (const RecordEntry& e : record)
    {
        if (e.kind == EntryKind::Namespace || e.kind == EntryKind::Class)
        {
            Section& section = sectionOf(e.FullName());
            if (e.kind == EntryKind::Namespace)
                section.isNamespace = true;
            else
            {
                section.isClass = true;
                if (e.base)
                    section.base = e.base->name;
            }
            continue;
        }
        Section& section = sectionOf(e.owner);
        const auto [place, added] = section.places.emplace(e.name, section.entries.size());
        if (added)
            section.entries.push_back(&e);
        else
            section.entries[place->second] = &e; // the later registration is the one in force
    }

    std::ostringstream out;
    out << "# Script interface reference\n\n"
           "Written from the script interface's own registration record: every namespace and class in\n"
           "the order it is first registered, with its entries in their order (a name registered again\n"
           "appears once). Do not edit it by hand: the test `ScriptReference.MatchesTheInterface` fails\n"
           "when it differs from a fresh Lua state, and rewrites it when run with\n"
           "`ORVANE_WRITE_SCRIPT_API=1`.\n\n"
           "Types: `integer` and `number` are Lua's subtypes; a class name by itself is a copy owned\n"
           "by Lua, or, as a result of a member function or getter, a reference to the engine's own\n"
           "object; `read-only` references refuse writes and modifying calls; `modifiable` parameters\n"
           "refuse read-only references; `or nil` means nil crosses as none.\n";
    for (const Section& section : sections)
    {
        out << "\n## " << Code(section.name) << "\n\n";
        if (section.isClass)
            out << "Class, base " << (section.base.empty() ? "none" : Code(section.base))
                << (section.isNamespace ? "; its table is also a namespace" : "") << ".\n";
        else
            out << "Namespace.\n";
        if (section.entries.empty())
        {
            out << "\nNo entries.\n";
            continue;
        }
        out << "\n| entry | kind | parameters | result | notes |\n|---|---|---|---|---|\n";
        for (const RecordEntry* e : section.entries)
            WriteEntry(out, section, *e);
    }
    return out.str();
}
}
