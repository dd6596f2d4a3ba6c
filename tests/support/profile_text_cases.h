/*
 * Supplies one table of lookups in sectioned key=value text; each case names its rule and gives
 * the text, the section and key asked for, and the value the lookup must return.
 */
#pragma once

// How Windows reads profile text: the simulated reader's unit test and the
// check of the real API under wine64 run the same cases.
namespace vexa::test {

// Expected when no value is found; it differs from "", which an empty or blank value returns.
inline constexpr char kProfileCaseDefault[] = "<default>";

struct ProfileTextCase {
  const char* name;
  const char* text;
  const char* section;
  const char* key;
  const char* expected;  // kProfileCaseDefault when the key is missing
};

// The cases fix these rules: blanks around names and values, and inside brackets, are dropped.
// Quotes matching at both ends are removed, but the blanks inside them are kept. A semicolon
// starts a comment only at the line start. The first of repeated keys wins. A later section with
// the same name in any case is not searched. A key needs its equals sign and a section its closing
// bracket. Other bytes pass through unchanged.
inline constexpr ProfileTextCase kProfileTextCases[] = {
    {"CR LF lines", "[OSD_STR]\r\nhide=Hide it\r\n", "OSD_STR", "hide", "Hide it"},
    {"LF lines", "[S]\nk=v\n", "S", "k", "v"},
    {"CR lines", "[S]\rk=v\r", "S", "k", "v"},
    {"no line end at the end", "[S]\r\nk=v", "S", "k", "v"},
    {"section and key in any case", "[osd_str]\r\nHIDE=x\r\n", "OSD_STR", "hide", "x"},
    {"blanks around names and value", "  [S]  \r\n \t k \t = \t a b \t \r\n", "S", "k", "a b"},
    {"empty value", "[S]\r\nk=\r\n", "S", "k", ""},
    {"blank value", "[S]\r\nk=   \r\n", "S", "k", ""},
    {"comment line", "[S]\r\n;k=c\r\nk=v\r\n", "S", "k", "v"},
    {"semicolon inside a value", "[S]\r\nk=a ; b\r\n", "S", "k", "a ; b"},
    {"equals sign inside a value", "[S]\r\nk=a=b\r\n", "S", "k", "a=b"},
    {"double quotes around the value", "[S]\r\nk=\" q v \"\r\n", "S", "k", " q v "},
    {"single quotes around the value", "[S]\r\nk='q'\r\n", "S", "k", "q"},
    {"a quote at one end only", "[S]\r\nk=\"q\r\n", "S", "k", "\"q"},
    {"first of repeated keys", "[S]\r\nk=1\r\nk=2\r\n", "S", "k", "1"},
    {"longer key with the same start", "[S]\r\nkk=1\r\nk=2\r\n", "S", "k", "2"},
    {"key in another section", "[A]\r\nk=a\r\n[S]\r\nj=b\r\n", "S", "k", kProfileCaseDefault},
    {"key before any section", "k=a\r\n[S]\r\nj=b\r\n", "S", "k", kProfileCaseDefault},
    {"missing section", "[A]\r\nk=a\r\n", "S", "k", kProfileCaseDefault},
    {"empty file", "", "S", "k", kProfileCaseDefault},
    {"only the first section of a name", "[S]\r\na=1\r\n[T]\r\n[s]\r\nk=2\r\n", "S", "k", kProfileCaseDefault},
    {"line without an equals sign", "[S]\r\nk\r\n", "S", "k", kProfileCaseDefault},
    {"blanks inside the brackets", "[ S ]\r\nk=v\r\n", "S", "k", "v"},
    {"value that starts with a semicolon", "[S]\r\nk=;c\r\n", "S", "k", ";c"},
    {"bracket without its close", "[S\r\nk=v\r\n", "S", "k", kProfileCaseDefault},
    {"bytes of another code page", "[S]\r\nk=\xC2\xEE\xF1\xF5\x93\x5C\r\n", "S", "k", "\xC2\xEE\xF1\xF5\x93\x5C"},
};

}  // namespace vexa::test
