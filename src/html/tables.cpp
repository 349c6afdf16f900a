// tables.cpp - the escape, reference and tag tables of HTML conversion.
//
// Callers outside the module read these tables directly, so their rows, order
// and terminating rows are part of the interface.
#include "vex/html.h"

// Each row holds a character, its reference and the reference's length in bytes ('<' gives "&lt;",
// 4). Thirteen rows and the {'\0', nullptr, 0} row that ends them fill the declared 14; a new row
// needs the count raised.
const TextToHTMLConversion TextToHTMLConversionStrings[14] = {
    {'<', "&lt;", 4},    {'>', "&gt;", 4},    {'"', "&quot;", 6},  {'\'', "&#039;", 6}, {'%', "&#037;", 6},
    {';', "&#059;", 6},  {'(', "&#040;", 6},  {')', "&#041;", 6},  {'&', "&amp;", 5},   {'+', "&#043;", 6},
    {'-', "&#045;", 6},  {',', "&#044;", 6},  {'\\', "&#092;", 6}, {'\0', nullptr, 0},
};

// Rows map an entity name to a byte value, and several names may share one (quot, ldquo and rdquo
// all give 34). Upper and lower case are separate rows with different values ("Agrave" 192,
// "agrave" 224). The 103 entries plus the {0, nullptr} end row make the 104.
const HTMLToTextConversion HTMLToTextConversionStrings[104] = {
    {34, "quot"},    {34, "ldquo"},   {34, "rdquo"},   {38, "amp"},     {60, "lt"},      {62, "gt"},
    // A non-breaking space is shown as a plain one in text.
    {32, "nbsp"},
    {161, "iexcl"},  {162, "cent"},   {163, "pound"},  {164, "curren"}, {165, "yen"},    {166, "brvbar"},
    {167, "sect"},   {168, "uml"},    {169, "copy"},   {170, "ordf"},   {171, "laquo"},  {172, "not"},
    {173, "shy"},    {174, "reg"},    {175, "macr"},   {176, "deg"},    {177, "plusmn"}, {178, "sup2"},
    {179, "sup3"},   {180, "acute"},  {181, "micro"},  {182, "para"},   {183, "middot"}, {184, "cedil"},
    {185, "sup1"},   {186, "ordm"},   {187, "raquo"},  {188, "frac14"}, {189, "frac12"}, {190, "frac34"},
    {191, "iquest"}, {192, "Agrave"}, {193, "Aacute"}, {194, "Acirc"},  {195, "Atilde"}, {196, "Auml"},
    {197, "Aring"},  {198, "AElig"},  {199, "Ccedil"}, {200, "Egrave"}, {201, "Eacute"}, {202, "Ecirc"},
    {203, "Euml"},   {204, "Igrave"}, {205, "Iacute"}, {206, "Icirc"},  {207, "Iuml"},   {208, "ETH"},
    {209, "Ntilde"}, {210, "Ograve"}, {211, "Oacute"}, {212, "Ocirc"},  {213, "Otilde"}, {214, "Ouml"},
    {215, "times"},  {216, "Oslash"}, {217, "Ugrave"}, {218, "Uacute"}, {219, "Ucirc"},  {220, "Uuml"},
    {221, "Yacute"}, {222, "THORN"},  {223, "szlig"},  {224, "agrave"}, {225, "aacute"}, {226, "acirc"},
    {227, "atilde"}, {228, "auml"},   {229, "aring"},  {230, "aelig"},  {231, "ccedil"}, {232, "egrave"},
    {233, "eacute"}, {234, "ecirc"},  {235, "euml"},   {236, "igrave"}, {237, "iacute"}, {238, "icirc"},
    {239, "iuml"},   {240, "eth"},    {241, "ntilde"}, {242, "ograve"}, {243, "oacute"}, {244, "ocirc"},
    {245, "otilde"}, {246, "ouml"},   {247, "divide"}, {248, "oslash"}, {249, "ugrave"}, {250, "uacute"},
    {251, "ucirc"},  {252, "uuml"},   {253, "yacute"}, {254, "thorn"},  {255, "yuml"},
    // The euro sign has no Latin-1 code; 128 is its place in windows-1252.
    {128, "euro"},
    {0, nullptr},
};

// Each row pairs a byte with a number, and a byte can serve several numbers (32 appears three
// times). The {0, -1} row ends the table, so readers must stop there.
const HTMLNumericConversion HTMLToTextNumericEntiryConversionStrings[9] = {
    {32, 8194}, {32, 8195}, {32, 8201}, {39, 8216}, {39, 8217}, {44, 8218}, {34, 8220}, {34, 8221}, {0, -1},
};

// Tag names map to the text written in their place; end tags carry their "/" ("/title" gives two
// line breaks). The {nullptr, nullptr} row ends the table.
const HTMLTagTranslation TranslateTags[14] = {
    {"br", "\r\n"},
    {"p", "\r\n"},
    {"li", "\r\n+\t"},
    {"table", "\r\n"},
    {"/table", "\r\n"},
    {"/tr", "\r\n"},
    {"th", "\t"},
    {"td", "\t"},
    {"div", "\r\n"},
    {"title", "\r\n"},
    {"/title", "\r\n\r\n"},
    {"hr", "----------------------------------------------------------------------"},
    {"blockquote", "\r\n\r\n"},
    {nullptr, nullptr},
};
