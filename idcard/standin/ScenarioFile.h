#pragma once
// The scenario files of the stand-in readers: "key=value" lines, '#' comments, CR LF or LF.
// Shared by Vantid's stand-in reader and the test tree's stand-ins of the makers' libraries.

#include <cstdio>
#include <map>
#include <string>

using TScenario = std::map<std::string, std::string>;

// Adds the file's keys to scenario (over its defaults); false when the file cannot be opened.
inline bool ReadScenarioFile(const char *path, TScenario &scenario)
{
    std::FILE *file = path != nullptr && *path != '\0' ? std::fopen(path, "rb") : nullptr;
    if (file == nullptr)
        return false;
    std::string content;
    char chunk[4096];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        content.append(chunk, n);
    std::fclose(file);
    std::size_t pos = 0;
    while (pos < content.size()) {
        std::size_t end = content.find('\n', pos);
        if (end == std::string::npos)
            end = content.size();
        std::string line = content.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::size_t eq = line.find('=');
        if (line.empty() || line[0] == '#' || eq == std::string::npos)
            continue;
        scenario[line.substr(0, eq)] = line.substr(eq + 1); // the value keeps its blanks
    }
    return true;
}
