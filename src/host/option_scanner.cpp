// The option scanner over the option text: words split at blanks and tabs, double quotes to
// hold blanks, '-' words carrying option letters, and plain words returned as '$'.
#include <cstring>
#include <string>
#include <vector>

#include "host/host.hpp"
#include "host/paths.hpp"

namespace host {
namespace {

struct Word {
    std::string text;
    bool quoted_start = false;  // the first character came from inside quotes: a plain word
};

struct Scanner {
    bool split = false;
    std::string source;  // the option text the words were split from
    std::vector<Word> words;
    std::size_t next_word = 0;
    std::size_t letter_pos = 0;  // inside an option word: the next letter; 0 when between words
    bool only_plain = false;     // after "--" every word is a plain word
    std::string value;
    int value_slot = 0;
};

Scanner& scanner() {
    static Scanner s;
    return s;
}

// Splits the option text into words. A backslash escapes a double quote or another backslash;
// any other backslash is kept as it stands.
std::vector<Word> split_words(const std::string& text) {
    std::vector<Word> words;
    Word current;
    bool in_word = false;
    bool in_quotes = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!in_quotes && (c == ' ' || c == '\t' || c == '\n' || c == '\r')) {
            if (in_word) words.push_back(current);
            current = Word{};
            in_word = false;
            continue;
        }
        if (c == '"') {
            if (!in_word) current.quoted_start = true;
            in_word = true;
            in_quotes = !in_quotes;
            continue;
        }
        if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\\')) {
            if (!in_word && in_quotes) current.quoted_start = true;
            current.text += text[++i];
            in_word = true;
            continue;
        }
        if (!in_word && in_quotes) current.quoted_start = true;
        current.text += c;
        in_word = true;
    }
    if (in_word) words.push_back(current);
    return words;
}

}  // namespace

namespace detail {
void reset_option_scanner() { scanner() = Scanner{}; }
}  // namespace detail

int get_option(int argc, char* const argv[], const char* letters) {
    Scanner& s = scanner();
    if (argc < 2 || argv == nullptr || argv[1] == nullptr) return -1;
    if (!s.split || s.source != argv[1]) {
        detail::reset_option_scanner();
        s.source = argv[1];
        s.words = split_words(s.source);
        s.split = true;
    }
    if (letters == nullptr) letters = "";

    for (;;) {
        if (s.letter_pos == 0) {
            if (s.next_word >= s.words.size()) return -1;
            const Word& word = s.words[s.next_word];
            // No option letter is '-': a word that starts with "--" and goes on ("--odd.gr") is
            // a plain word, as a name that begins so is meant.
            const bool option_word = !s.only_plain && !word.quoted_start && word.text.size() > 1 &&
                                     word.text[0] == '-' &&
                                     (word.text[1] != '-' || word.text.size() == 2);
            if (word.text == "--" && !s.only_plain && !word.quoted_start) {
                s.only_plain = true;
                ++s.next_word;
                continue;
            }
            if (!option_word) {
                s.value = word.text;
                s.value_slot = static_cast<int>(s.next_word);
                ++s.next_word;
                return '$';
            }
            s.letter_pos = 1;
        }

        const std::size_t index = s.next_word;
        const std::string& text = s.words[index].text;
        const char letter = text[s.letter_pos++];
        const bool word_done = s.letter_pos >= text.size();
        s.value.clear();
        s.value_slot = static_cast<int>(index);

        // ':' and '$' describe the letters; they are never option letters themselves.
        const char* found = letter != ':' && letter != '$' ? std::strchr(letters, letter) : nullptr;
        if (found != nullptr && found[1] == ':') {
            if (!word_done) {
                s.value = text.substr(s.letter_pos);  // "-s5"
            } else if (index + 1 < s.words.size()) {
                s.value = s.words[index + 1].text;  // "-s 5"
                s.value_slot = static_cast<int>(index + 1);
                ++s.next_word;
            }
            ++s.next_word;
            s.letter_pos = 0;
            return static_cast<unsigned char>(letter);
        }
        if (word_done) {
            ++s.next_word;
            s.letter_pos = 0;
        }
        if (letter == ':' || letter == '$') return '?';
        return static_cast<unsigned char>(letter);
    }
}

void fetch_option_values(int* slot, const char** text) {
    const Scanner& s = scanner();
    if (slot != nullptr) *slot = s.value_slot;
    if (text != nullptr) *text = s.value.c_str();
}

}  // namespace host
