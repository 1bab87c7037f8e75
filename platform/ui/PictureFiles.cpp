#include "platform/ui/PictureFiles.h"

#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QMutex>
#include <QPixmapCache>
#include <QThreadPool>

#include <chrono>
#include <future>
#include <memory>
#include <utility>
#include <vector>

namespace qui {

namespace {

QString cacheKey(const QString &path) { return QStringLiteral("qui-picture:") + path; }

// Files being read ahead, by path (guarded: the worker's and the window's threads).
struct Ahead {
    QMutex mutex;
    QHash<QString, std::shared_future<QImage>> files;
};
Ahead &ahead()
{
    static Ahead a;
    return a;
}

QImage readImage(const QString &path)
{
    QImageReader reader(path);
    return reader.read();
}

} // namespace

QPixmap CachedPicture(const QString &path)
{
    QPixmap p;
    if (QPixmapCache::find(cacheKey(path), &p))
        return p;
    std::shared_future<QImage> pending;
    {
        QMutexLocker lock(&ahead().mutex);
        pending = ahead().files.take(path);
    }
    // what the worker has not finished is read here rather than waited for
    // (a worker kept from the processor by a busy machine would hold the window up)
    const bool ready = pending.valid() && pending.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    const QImage image = ready ? pending.get() : readImage(path);
    if (image.isNull())
        return p;
    p = QPixmap::fromImage(image);
    QPixmapCache::insert(cacheKey(path), p);
    return p;
}

void ForgetCachedPicture(const QString &path)
{
    QPixmapCache::remove(cacheKey(path));
    QMutexLocker lock(&ahead().mutex);
    ahead().files.remove(path); // (a worker still reading it reads for nobody)
}

void ReadPicturesAhead(const QStringList &paths)
{
    // one worker reads them in turn (in the order given: the first needed first)
    auto todo = std::make_shared<std::vector<std::pair<QString, std::promise<QImage>>>>();
    {
        QMutexLocker lock(&ahead().mutex);
        for (const QString &path : paths) {
            QPixmap kept;
            if (ahead().files.contains(path) || QPixmapCache::find(cacheKey(path), &kept))
                continue;
            todo->emplace_back(path, std::promise<QImage>());
            ahead().files.insert(path, todo->back().second.get_future().share());
        }
    }
    if (todo->empty())
        return;
    QThreadPool::globalInstance()->start([todo] {
        for (auto &[path, promise] : *todo)
            promise.set_value(readImage(path));
    });
}

} // namespace qui
