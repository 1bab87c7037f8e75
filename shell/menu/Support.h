#pragma once
// Pages and programs the menu and the navigation banner start: the maker's web
// site, its forum, the support chat, the help file, a calculator and the
// remote-support tool. On Linux pages go to the desktop's own handler; programs
// are looked up on the PATH. Each reports a failure to the operator.
#include <QString>

// The maker's support contact and pages.
inline constexpr const char *kSupportContact = "800000000";
inline constexpr const char *kHomePage = "https://www.example.com";
inline constexpr const char *kSupportPhones = "400-000-0000";

void OpenHomePage();     // the maker's web site
void OpenForum();        // its forum ("/bbs")
void OpenSupportChat();  // "tencent://message/?uin=" + the support contact
void OpenHelpFile();     // "Olvan说明书" in the program folder (.html, .pdf or .chm)
void StartCalculator();  // the desktop's calculator
void StartRemoteSupport(); // asks first; then the remote-support tool

// The help file that OpenHelpFile opens; empty when none is there.
QString HelpFilePath();
