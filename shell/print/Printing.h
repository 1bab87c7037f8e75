#pragma once
// What the program installs at start-up for printing and spreadsheets: the
// template printer behind every form's print menu, the spreadsheet writers
// behind "导出", and the template functions every template may call
// ("ChangeToCh", the amount in capitals).
void InstallPrinting();
