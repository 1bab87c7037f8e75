#pragma once
// Picture files of the program folder (tiles, icons, banners): each read and
// decoded once a process, and those a window is about to show read ahead on a
// worker while the program does other things.
#include <QPixmap>
#include <QString>
#include <QStringList>

namespace qui {

// The picture of a file: what was read before (or ahead), else read now; null
// when the file cannot be read as a picture (asked again next time).
QPixmap CachedPicture(const QString &path);

// Starts reading and decoding the files on a worker (those not read or being
// read yet); CachedPicture takes the results, and reads a file the worker has
// not finished itself.
void ReadPicturesAhead(const QStringList &paths);

// Forgets what was read of a file (it was replaced): the next CachedPicture
// reads it again.
void ForgetCachedPicture(const QString &path);

} // namespace qui
