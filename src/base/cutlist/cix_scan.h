#pragma once
// One pass over the bytes of a CIX file: cuts it into blocks at "BEGIN " and
// notes, per block, the first value of every key the machining steps read and
// which of the fixed texts the block contains. Nothing is decoded into QString;
// the scan looks only at ASCII patterns and consults the file's encoding (UTF-8
// when the whole file is valid UTF-8, else Latin-1) only where a non-ASCII
// character next to a pattern could change the outcome.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cix {

// The keys read as numbers, in the order of Value slots in a Block.
enum Key : uint8_t { KeyX, KeyY, KeyXE, KeyYE, KeyXC, KeyYC, KeyAZ, KeyDP, KeyDIA, KeyCount };

// The first occurrence of a key in a block (or in the whole file) whose value
// starts with a number run: an optional '-' and then digits and points.
struct Value
{
    enum State : uint8_t { Absent, Number, Unreadable };
    double number = 0.0;
    uint32_t begin = 0; // the run in the file, for the error text
    uint32_t length = 0;
    State state = Absent;
};

// The NAME flags hold for a whole NAME value: "NAME=ROUTG" (a CAM program's
// route over a contour named elsewhere) is no "NAME=ROUT".
enum BlockFlag : uint32_t {
    HasRout = 1u << 0, // "NAME=ROUT"
    HasStartPoint = 1u << 1, // "NAME=START_POINT"
    HasLineEp = 1u << 2, // "NAME=LINE_EP"
    HasArcEpce = 1u << 3, // "NAME=ARC_EPCE"
    HasEndPath = 1u << 4, // "NAME=ENDPATH"
    HasCutG = 1u << 5, // "NAME=CUT_G"
    HasBore = 1u << 6, // "NAME=BORE"
    HasBg = 1u << 7, // "NAME=BG"
    HasTaladro = 1u << 8, // LAY,VALUE="Taladro" or LAY="Taladro", exact case
    LayRanura = 1u << 9, // LAY[,VALUE]="Ranura", any case
    LayChaflan = 1u << 10, // LAY[,VALUE]="Chaflan", any case
    LayPerfilar = 1u << 11, // LAY[,VALUE]="Perfilar", any case
    LayMecInt = 1u << 12, // LAY[,VALUE]="Mecanizado Interior", any case
    HasDia35 = 1u << 13, // DIA[,VALUE]=35 not followed by a digit
    HasRepeat = 1u << 14, // RTY[,VALUE]=rp... other than rpNO: a drill repeated NRP times
};

// The panel size written in a form the reading does not take
// (PARAM,NAME=LPX,VALUE="762", LPX="762"), noted in ScanResult::panel_forms.
enum PanelForm : uint8_t { LpxOther = 1u << 0, LpyOther = 1u << 1 };

enum class ArcDir : uint8_t { None, CCW, CW };

struct Block
{
    uint32_t flags = 0;
    ArcDir dir = ArcDir::None;
    Value values[KeyCount];
    // The block's own name, a "NAME=" that starts its line ("BV", "GEO",
    // "ROUT"...): text[name_begin, name_begin + name_length), none when 0.
    uint32_t name_begin = 0;
    uint16_t name_length = 0;
    // Keys of the Value slots met with a value that is no number ("Y=(50)+(0)",
    // "XC=LPX/2", "X=\"100\""), a bit per Key; the first such value starts at
    // other_begin (its key's '=').
    uint16_t other_keys = 0;
    uint8_t other_key = 0; // the Key of the first
    uint32_t other_begin = 0;
    Value nrp; // NRP, the count of a repeated drill

    bool has(uint32_t flag) const { return (flags & flag) != 0; }
    const Value &operator[](Key k) const { return values[k]; }
};

struct ScanResult
{
    // In file order, the piece before the first "BEGIN " included; blocks holding
    // nothing that the steps read are left out.
    std::vector<Block> blocks;
    Value lpx, lpy; // first "LPX=" / "LPY=" of the file with a number
    uint32_t arc_epce_count = 0; // occurrences of "NAME=ARC_EPCE" in the file
    uint32_t layer_flags = 0; // the Lay* flags of all blocks together
    uint8_t panel_forms = 0; // PanelForm bits
};

// Scans `text` into `out` (cleared first; its capacity is reused).
void scan(std::string_view text, ScanResult &out);

// Reads a number run the way the file's numbers are read: at most one point and
// at least one digit; a run too small for a double reads as zero. False when
// the run does not read, also when it is too large for a double.
bool read_run(std::string_view run, double &out);

} // namespace cix
