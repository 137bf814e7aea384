#pragma once

// How a CSV file is written for a spreadsheet to open it by double-click: the cell separator
// and the decimal mark must be the ones the spreadsheet expects from the user's locale, or
// every number lands as text in one column.
struct cCsvFormat
{
    char separator = ';';
    char decimal = ',';

    // The user's numeric locale (LC_ALL, LC_NUMERIC, LANG): "," and the point where it
    // uses the point; ";" and the comma where it uses the comma, and also where it is C,
    // POSIX, unset or not installed, since the program's users are German.
    static cCsvFormat ForLocale();
};
