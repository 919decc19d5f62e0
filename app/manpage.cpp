// Writes the manual page velmora(1) at build time: the page's text from its
// template (velmora.1.in), with the synopsis and the options put in from the
// table the command line and --help are made from (optiontable.h).
//
//   velmora_manpage TEMPLATE VERSION DATE OUTPUT
//
// The template's lines @SYNOPSIS@ and @OPTIONS@ are replaced by the
// generated parts; @VERSION@, @DATE@ and @SUMMARY@ anywhere in a line.
#include "optiontable.h"

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

using velmora::app::kOptionGroups;
using velmora::app::kOptionTable;
using velmora::app::OptionRow;

// Text as troff reads it: backslashes and hyphens escaped (a hyphen in an
// option or a file name must stay a hyphen-minus).
std::string escaped(const std::string &text)
{
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    return out;
}

// A text line that would start with a control character, protected.
std::string textLine(std::string line)
{
    if (!line.empty() && (line.front() == '.' || line.front() == '\''))
        line.insert(0, "\\&");
    return line;
}

bool isWordCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'
           || c == '_';
}

// A description: <name> in italics, --option in bold, the rest escaped.
std::string described(const std::string &text)
{
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '<') {
            const std::size_t close = text.find('>', i);
            if (close != std::string::npos) {
                out += "\\fI" + escaped(text.substr(i + 1, close - i - 1)) + "\\fR";
                i = close + 1;
                continue;
            }
        }
        if (text.compare(i, 2, "--") == 0 && (i == 0 || !isWordCharacter(text[i - 1]))) {
            std::size_t end = i + 2;
            while (end < text.size() && isWordCharacter(text[end]))
                ++end;
            out += "\\fB" + escaped(text.substr(i, end - i)) + "\\fR";
            i = end;
            continue;
        }
        out += escaped(std::string(1, text[i]));
        ++i;
    }
    return out;
}

// "\fB\-\-add\-players\fR \fIurl\fR \fIfile\fR"
std::string synopsis(const OptionRow &row)
{
    std::string text;
    if (row.shortName)
        text += "\\fB" + escaped(std::string("-") + row.shortName) + "\\fR, ";
    text += "\\fB" + escaped(std::string("--") + row.name) + "\\fR";
    if (row.value)
        text += " \\fI" + escaped(row.value) + "\\fR";
    if (row.operands)
        text += ' ' + described(row.operands);
    return text;
}

std::string synopsisSection()
{
    std::string text = ".B velmora\n.RI [ option ...]\n";
    for (const OptionRow &row : kOptionTable) {
        if (row.operands)
            text += ".br\n.B velmora\n" + synopsis(row) + "\n";
    }
    return text;
}

std::string optionsSection()
{
    std::string text;
    for (const auto &group : kOptionGroups) {
        text += ".SS " + escaped(group.heading) + "\n";
        for (const OptionRow &row : kOptionTable) {
            if (row.group != group.group)
                continue;
            text += ".TP\n" + synopsis(row) + "\n" + textLine(described(row.description)) + "\n";
        }
    }
    return text;
}

void replaceAll(std::string &line, const std::string &from, const std::string &to)
{
    for (std::size_t at = line.find(from); at != std::string::npos;
         at = line.find(from, at + to.size()))
        line.replace(at, from.size(), to);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 5) {
        std::cerr << "usage: velmora_manpage TEMPLATE VERSION DATE OUTPUT\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "velmora_manpage: cannot read " << argv[1] << '\n';
        return 1;
    }
    std::ostringstream page;
    std::string line;
    while (std::getline(in, line)) {
        if (line == "@SYNOPSIS@") {
            page << synopsisSection();
            continue;
        }
        if (line == "@OPTIONS@") {
            page << optionsSection();
            continue;
        }
        replaceAll(line, "@VERSION@", argv[2]);
        replaceAll(line, "@DATE@", argv[3]);
        replaceAll(line, "@SUMMARY@", described(velmora::app::kProgramSummary));
        page << line << '\n';
    }
    std::ofstream out(argv[4], std::ios::binary | std::ios::trunc);
    out << page.str();
    out.close();
    if (!out) {
        std::cerr << "velmora_manpage: cannot write " << argv[4] << '\n';
        return 1;
    }
    return 0;
}
