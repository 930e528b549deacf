/*
 * Reads the virtual controller's frame record, a file holding one flat JSON-like object per line,
 * into TSimRecord values by plain text search rather than a JSON parser. Field pulls one value by
 * its key, ParseLine fills one record from it, and ReadSimRecords keeps only newline-terminated
 * lines so that a line still being written is never parsed. AwaitSimRecords polls that read until
 * enough lines appear, and Named filters the result by message name.
 */
#include "session/SimRecord.h"

#include <fstream>
#include <thread>

namespace {

// The text after "Key": up to the next delimiter, quotes removed.
std::string Field(const std::string& Line, const std::string& Key)
{
    // Returns empty when the key is absent. A quoted value runs to the next quote, so "id":"abc"
    // gives abc; an unquoted one runs to the next comma or brace, so "off_sec":30} gives 30.
    const std::string Tag = "\"" + Key + "\":";
    const std::size_t At = Line.find(Tag);
    if (At == std::string::npos)
        return {};
    std::size_t Pos = At + Tag.size();
    if (Line[Pos] == '"') {
        const std::size_t End = Line.find('"', Pos + 1);
        return Line.substr(Pos + 1, End - Pos - 1);
    }
    const std::size_t End = Line.find_first_of(",}", Pos);
    return Line.substr(Pos, End - Pos);
}

TSimRecord ParseLine(const std::string& Line)
{
    TSimRecord R;
    R.Name = Field(Line, "name");
    // Each '#' between the colors tag and the following ']' starts a seven-character colour, so
    // ["#FF0000","#00FF00"] yields two entries.
    if (const std::size_t At = Line.find("\"colors\":["); At != std::string::npos) {
        const std::size_t End = Line.find(']', At);
        for (std::size_t Pos = Line.find('#', At); Pos != std::string::npos && Pos < End;
             Pos = Line.find('#', Pos + 1))
            R.Colors.push_back(Line.substr(Pos, 7));
    }
    if (const std::string Off = Field(Line, "off_sec"); !Off.empty())
        R.OffSec = std::stoi(Off);
    if (const std::size_t At = Line.find("\"indicator\":{"); At != std::string::npos) {
        // At + 12 lands on the object's '{', so the on and color lookups start inside the
        // indicator object instead of at keys of the same name earlier in the line.
        const std::string Inner = Line.substr(At + 12);
        R.HasIndicator = true;
        R.IndicatorOn = Field(Inner, "on") == "true";
        R.IndicatorColor = Field(Inner, "color");
    }
    R.Id = Field(Line, "id");
    return R;
}

} // namespace

std::vector<TSimRecord> ReadSimRecords(const std::string& Path)
{
    std::ifstream In(Path);
    std::vector<TSimRecord> Records;
    std::string Line;
    while (std::getline(In, Line)) {
        // getline sets eof only when the last line has no newline after it, and that unfinished
        // line is dropped. A missing file yields no records.
        if (In.eof())
            break; // a line still being written
        Records.push_back(ParseLine(Line));
    }
    return Records;
}

std::vector<TSimRecord> AwaitSimRecords(const std::string& Path, std::size_t Count,
                                        std::chrono::milliseconds Limit)
{
    const auto End = std::chrono::steady_clock::now() + Limit;
    for (;;) {
        // The whole file is read again on each poll. The deadline is checked after the read, so at
        // least one read happens, and the result may hold fewer than Count records once Limit has
        // passed.
        std::vector<TSimRecord> Records = ReadSimRecords(Path);
        if (Records.size() >= Count || std::chrono::steady_clock::now() > End)
            return Records;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::vector<TSimRecord> Named(const std::vector<TSimRecord>& Records, const std::string& Name)
{
    std::vector<TSimRecord> Out;
    // Copies the matches in file order.
    for (const TSimRecord& R : Records)
        if (R.Name == Name)
            Out.push_back(R);
    return Out;
}
