#pragma once
// Account administration installs itself into the start-up's hooks: the
// account-set dialog's "创建帐套" and its hidden "数据处理", and the data
// upgrade after login. The program does this at start (the library is linked
// whole); tests call it themselves.
namespace admin {
void InstallAccountAdministration();
}
