// Opening gear.cfg and the finders of its blocks, pitch sections, angle sections and definition
// lines. The finders scan without a variable table: every name is a keyword to them.
#include "gear/config/config_lookup.hpp"

#include <cerrno>

#include <cmath>

#include "gear/abort.hpp"
#include "gear/config/config_scanner.hpp"
#include "gear/records.hpp"
#include "host/host.hpp"

namespace gear {

namespace {

// Where the stream stands, with a failed ftell taken as "not found".
long stream_position(std::FILE* stream) {
    const long position = std::ftell(stream);
    return position > 0 ? position : 0;
}

bool seek(std::FILE* stream, long position) { return std::fseek(stream, position, SEEK_SET) == 0; }

// What a finder wants after a token: the line's next token, the next line, or no more lines.
enum class Next { token, line, stop };

// Reads gear.cfg line by line from where the stream stands and hands each token of each line,
// scanned without a variable table, to `visit` together with the position where the token's
// line starts (`start` for the first line), until `visit` says stop or the stream ends. `visit`
// may scan further tokens of the line itself.
template <typename Visit>
void scan_lines(std::FILE* stream, long start, Visit visit) {
    char line[config_line_size];
    ConfigToken token{};
    for (; read_config_line(stream, line); start = stream_position(stream)) {
        set_scan_text(line);
        while (scan_token(token, nullptr) == 0) {
            const Next next = visit(token, start);
            if (next == Next::stop) return;
            if (next == Next::line) break;
        }
    }
}

long* slot_for(DefinitionLines& lines, const ConfigToken& token) {
    if (is_keyword(token, "p")) return &lines.P;
    if (is_keyword(token, "a")) return &lines.A;
    if (is_keyword(token, "c")) return &lines.C;
    if (is_keyword(token, "b")) return &lines.B;
    return nullptr;
}

}  // namespace

void open_config_file(std::FILE*& stream) {
    char name[file_name_size] = {};
    stream = nullptr;
    if (host::open_host_file(&stream, name, "gear.cfg", "DSNPath", "cfg", "rt", 3) != 0) {
        const int error = errno;
        stream = nullptr;
        host::message_printf("Unable to open %s file.  Exiting.\n", "gear.cfg");
        // Something of that name was found but could not be used: say what was passed over.
        if (error != ENOENT && !host::last_open_error().empty()) {
            host::message_printf("gear.cfg could not be used: %s", host::last_open_error().c_str());
        }
        abort_run();
    }
}

long find_operation_block(std::FILE* stream, const char* name) {
    std::rewind(stream);
    long found = 0;
    scan_lines(stream, 0, [&](ConfigToken& token, long) {
        if (token.kind != ConfigTokenKind::Identifier) return Next::token;
        if (!is_keyword(token, "operation")) return Next::line;
        if (scan_token(token, nullptr) != 0) return Next::line;
        if (!is_keyword(token, name)) return Next::token;
        found = stream_position(stream);
        return Next::stop;
    });
    return found;
}

long find_pitch_line(std::FILE* stream, long from, double pitch) {
    if (!seek(stream, from)) return 0;
    long found = 0;
    scan_lines(stream, from, [&](const ConfigToken& token, long) {
        if (is_keyword(token, "operation")) return Next::stop;
        if (!is_keyword(token, "diametral_pitch")) return Next::token;
        const int match = match_pitch_ranges(pitch);
        if (match != 1 && !(match == 2 && pitch == default_entry)) return Next::line;
        found = stream_position(stream);
        return Next::stop;
    });
    return found;
}

int match_pitch_ranges(double pitch) {
    enum class Expect { low, dash, high, comma };
    Expect state = Expect::low;
    double low = 0.0;
    ConfigToken token{};
    while (scan_token(token, nullptr) == 0) {
        switch (token.kind) {
            case ConfigTokenKind::Identifier:
                return is_keyword(token, "default") ? 2 : 0;
            case ConfigTokenKind::Real:
                if (state == Expect::low) {
                    low = token.value;
                    state = Expect::dash;
                } else if (state == Expect::high) {
                    if (low <= pitch && pitch < token.value) return 1;
                    state = Expect::comma;
                } else {
                    return 0;
                }
                break;
            case ConfigTokenKind::Minus:
                if (state != Expect::dash) return 0;
                state = Expect::high;
                break;
            case ConfigTokenKind::Comma:
                if (state != Expect::comma) return 0;
                state = Expect::low;
                low = 0.0;
                break;
            default:
                break;  // passed over in every state
        }
    }
    return 0;
}

long find_pressure_angle_line(std::FILE* stream, long from, double angle) {
    if (!seek(stream, from)) return 0;
    long found = 0;
    scan_lines(stream, from, [&](const ConfigToken& token, long) {
        if (is_keyword(token, "operation") || is_keyword(token, "diametral_pitch")) {
            return Next::stop;
        }
        if (!is_keyword(token, "pressure_angle")) return Next::token;
        long position = 0;
        if (match_pressure_angles(stream, angle, position) != 0) return Next::line;
        found = position;
        return Next::stop;
    });
    return found;
}

int match_pressure_angles(std::FILE* stream, double angle, long& position) {
    bool after_value = false;
    ConfigToken token{};
    while (scan_token(token, nullptr) == 0) {
        if (token.kind == ConfigTokenKind::Real) {
            if (std::fabs(token.value - angle) < math.tolerance) {
                position = stream_position(stream);
                return 0;
            }
            after_value = true;
        } else if (token.kind == ConfigTokenKind::Comma) {
            if (!after_value) return -1;
            after_value = false;
        } else if (token.kind == ConfigTokenKind::Identifier) {
            if (!is_keyword(token, "default")) continue;
            if (angle != default_entry) return -1;
            position = stream_position(stream);
            return 0;
        } else {
            return -1;
        }
    }
    return -1;
}

void locate_definition_lines(std::FILE* stream, long from, DefinitionLines& lines) {
    if (!seek(stream, from)) return;
    scan_lines(stream, from, [&](const ConfigToken& token, long start) {
        if (token.kind != ConfigTokenKind::Identifier) return Next::token;
        long* slot = slot_for(lines, token);
        if (slot == nullptr) return Next::stop;  // another name: the section's definitions are over
        if (*slot == 0) *slot = start;
        return Next::line;
    });
}

void find_definition_lines(std::FILE* stream, DefinitionLines& lines) {
    const char* const shaved_blocks[] = {"shaved", "default"};
    const char* const plain_blocks[] = {"default"};
    const bool shaved = GearParameters.shaved != 0;
    const char* const* blocks = shaved ? shaved_blocks : plain_blocks;
    const int block_count = shaved ? 2 : 1;
    const double pitches[] = {GearParameters.diametral_pitch, default_entry};
    const double angles[] = {GearParameters.pressure_angle, default_entry};

    for (int b = 0; b < block_count; ++b) {
        const long block = find_operation_block(stream, blocks[b]);
        if (block == 0) continue;
        for (double pitch : pitches) {
            const long pitch_line = find_pitch_line(stream, block, pitch);
            if (pitch_line == 0) continue;
            for (double angle : angles) {
                const long angle_line = find_pressure_angle_line(stream, pitch_line, angle);
                if (angle_line == 0) continue;
                locate_definition_lines(stream, angle_line, lines);
                if (lines.complete()) return;
            }
        }
    }
}

}  // namespace gear
