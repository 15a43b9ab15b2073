#pragma once

#include <string>
#include <vector>

#include "core/Console.h"

// Collects the log lines written to the ring from its construction on, so a
// test can check what was reported.
class LogCapture {
public:
    LogCapture() : start(Log().Ring().writePosition) {}

    // Finished lines since the capture began; a line still open is left out.
    std::vector<std::string> Lines() const {
        const TextRing& ring = Log().Ring();
        std::vector<std::string> lines;
        std::string current;
        for (int32_t p = start; p != ring.writePosition; p = (p + 1) % ring.size) {
            const char c = ring.buffer[p];
            if (c == 0) {
                lines.push_back(current);
                current.clear();
                p = (p + 1) % ring.size;  // the CR that follows the NUL
                if (p == ring.writePosition) {
                    break;
                }
            } else {
                current += c == '\r' ? '\n' : c;
            }
        }
        return lines;
    }

    // How many captured lines contain the text.
    int Count(const std::string& text) const {
        int n = 0;
        for (const std::string& line : Lines()) {
            if (line.find(text) != std::string::npos) {
                ++n;
            }
        }
        return n;
    }

    bool Empty() const { return Lines().empty(); }

    // The failures and notable events: every line but the "--DBG-- " traces.
    std::vector<std::string> Reported() const {
        std::vector<std::string> lines;
        for (const std::string& line : Lines()) {
            if (line.rfind("--DBG-- ", 0) != 0) {
                lines.push_back(line);
            }
        }
        return lines;
    }

    // The failures: the lines that open with the error prefix.
    std::vector<std::string> Errors() const {
        std::vector<std::string> lines;
        for (const std::string& line : Lines()) {
            if (line.rfind("**ERR** ", 0) == 0) {
                lines.push_back(line);
            }
        }
        return lines;
    }

private:
    int32_t start;
};
