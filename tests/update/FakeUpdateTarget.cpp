// Stands in for the program during updater tests. Its identity is an 8-byte tag appended to a
// copy of this file ("HVTAGOLD", "HVTAGNEW", "HVTAGBAD"). It appends "start <tag>" and
// "exit <tag>" to $HALO_FAKE_LOG; "BAD" fails at once; "OLD" first sleeps $HALO_FAKE_SLEEP_MS.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace {

std::string OwnTag()
{
    std::ifstream self("/proc/self/exe", std::ios::binary | std::ios::ate);
    const std::streamoff size = self.tellg();
    if (size < 8) {
        return "none";
    }
    std::string tail(8, '\0');
    self.seekg(size - 8);
    self.read(tail.data(), 8);
    return tail.rfind("HVTAG", 0) == 0 ? tail.substr(5) : "none";
}

void Note(const std::string& Text)
{
    if (const char* log = std::getenv("HALO_FAKE_LOG")) {
        std::ofstream(log, std::ios::app) << Text << "\n";
    }
}

} // namespace

int main()
{
    const std::string tag = OwnTag();
    Note("start " + tag);
    if (tag == "BAD") {
        return 1;
    }
    const char* sleepMs = std::getenv("HALO_FAKE_SLEEP_MS");
    if (tag == "OLD" && sleepMs != nullptr) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(sleepMs)));
    }
    Note("exit " + tag);
    return 0;
}
