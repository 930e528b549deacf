#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// One line of the virtual controller's frame record, the fields the loop's tests look at.
struct TSimRecord {
    std::string Name;                // "SET_COLOR", "SET_CONFIG", "DISCOVER", ...
    std::vector<std::string> Colors; // SET_COLOR: "#RRGGBB" per LED
    int OffSec = -1;                 // SET_CONFIG
    bool HasIndicator = false;       // SET_CONFIG long form
    bool IndicatorOn = false;
    std::string IndicatorColor; // "#RRGGBB"
    std::string Id;             // DISCOVER
};

// Every complete line of the record file at Path.
std::vector<TSimRecord> ReadSimRecords(const std::string& Path);

// Reads the record until at least Count lines are there or Limit has passed.
std::vector<TSimRecord> AwaitSimRecords(const std::string& Path, std::size_t Count,
                                        std::chrono::milliseconds Limit = std::chrono::seconds(5));

// The records named Name.
std::vector<TSimRecord> Named(const std::vector<TSimRecord>& Records, const std::string& Name);
