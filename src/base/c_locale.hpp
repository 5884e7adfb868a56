// Numbers are shown, written and read with a '.' whatever locale the host process runs in:
// printf-style formatting and strtod in the C locale, for the dialog fields, the data files and
// gear.cfg alike.
#pragma once

#include <locale.h>

#include <string>

namespace base {

// The C locale object, made once; null only if the C library could not make it.
locale_t c_locale();

// Makes the calling thread's printf family use the C locale for the life of the object.
class CLocaleScope {
  public:
    CLocaleScope();
    ~CLocaleScope();
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

  private:
    locale_t previous_;
};

// printf-style formatting in the C locale, built in full whatever its length.
std::string format_c(const char* format, ...) __attribute__((format(printf, 1, 2)));

// `value` to `digits` significant digits, as "%.*g" writes it in the C locale: trailing zeros
// dropped, an exponent only for very large or very small values. For numbers in messages.
std::string significant(double value, int digits = 6);

// strtod in the C locale.
double strtod_c(const char* text, char** end);

}  // namespace base
