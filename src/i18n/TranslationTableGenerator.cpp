// Build-time tool: turns translations.tsv into the C++ definition of TRANSLATION_TABLE, so the
// program carries its texts inside and never looks for a file at run time.
// Usage: halovane_i18n_gen <translations.tsv> <output.cpp>

#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "i18n/TranslationTsv.h"

namespace {

// A C++ string literal for any bytes: printable ASCII as it is, everything else as octal
// escapes (three digits, so a following digit is never taken into the escape).
std::string Literal(const std::string& Text)
{
    std::string out = "\"";
    for (const char c : Text) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7F && c != '"' && c != '\\') {
            out.push_back(c);
        } else {
            char esc[5];
            std::snprintf(esc, sizeof esc, "\\%03o", static_cast<unsigned>(b));
            out += esc;
        }
    }
    return out + "\"sv";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: " << argv[0] << " <translations.tsv> <output.cpp>\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << argv[1] << ": cannot open\n";
        return 1;
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};

    std::ostringstream cpp;
    try {
        const auto rows = ParseTranslationTsv(text);
        cpp << "// Generated from translations.tsv at build time; edit that file, not this one.\n"
            << "#include \"i18n/TranslationTable.h\"\n\n"
            << "using namespace std::string_view_literals;\n\n"
            << "namespace {\n"
            << "constexpr TLangMap ROWS[] = {\n";
        for (const auto& row : rows) {
            cpp << "    TLangMap{";
            for (std::size_t i = 0; i < row.size(); ++i) {
                cpp << (i == 0 ? "" : ",\n             ") << Literal(row[i]);
            }
            cpp << "},\n";
        }
        cpp << "};\n"
            << "} // namespace\n\n"
            << "constinit const std::span<const TLangMap> TRANSLATION_TABLE{ROWS};\n";
    } catch (const std::exception& e) {
        std::cerr << argv[1] << ": " << e.what() << '\n';
        return 1;
    }

    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << cpp.str();
    out.close();
    if (!out) {
        std::cerr << argv[2] << ": cannot write\n";
        std::remove(argv[2]);
        return 1;
    }
    return 0;
}
