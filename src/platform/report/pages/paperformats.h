#pragma once

#include <span>

namespace quandor::pages {

// Paper codes of report files with their portrait size in mm; every other size is custom.
struct PaperFormat {
    int code;
    const char* name;
    double width, height;
};

inline constexpr PaperFormat kPaperFormats[] = {
    {9, "A4", 210, 297},  {8, "A3", 297, 420},         {11, "A5", 148, 210},
    {13, "B5", 182, 257}, {1, "Letter", 215.9, 279.4}, {5, "Legal", 215.9, 355.6},
};
inline constexpr int kCustomPaper = 256;

// The format of that code, or nullptr (custom or unknown).
inline const PaperFormat* paperFormat(int code) {
    for (const PaperFormat& p : kPaperFormats)
        if (p.code == code) return &p;
    return nullptr;
}

} // namespace quandor::pages
