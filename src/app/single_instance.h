// One running program per user: the first start holds a lock file and
// listens on a local socket next to it; a second start finds the lock held,
// hands the drawing named on its command line to the first through the
// socket and ends.
//
// Hand-over message: the length of the drawing's path (4 bytes, most
// significant first), then the path's bytes as the file system names it,
// taken byte for byte (length 0 when the second start named no drawing: the
// first only comes to the front). The first answers "ok\n", or "refused\n"
// for anything but an existing regular file named *.qxl. The socket is
// private to the user who runs the program.
#pragma once

#include <QLockFile>
#include <QString>
#include <functional>
#include <memory>

class QLocalServer;

namespace lasmira {

class SingleInstance {
public:
    explicit SingleInstance(const QString& lockPath);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when this process now holds the lock. A lock left behind by a
    // process that no longer runs (a crash) is taken over.
    bool tryAcquire();
    bool held() const { return held_; }

    // With the lock held: listens for hand-overs from later starts. Each one
    // calls `onHandOver` with the path it sent (empty: just come to the
    // front), on this thread's event loop. False when the socket could not
    // be opened (later starts then end without handing anything over).
    bool listen(std::function<void(const QString& path)> onHandOver);

    // Whether a handed-over path is taken: empty (come to the front), or an
    // existing regular file (links followed) whose name ends in ".qxl" in
    // any case.
    static bool acceptsHandOver(const QString& path);

    // Sends `path` to the instance listening for `lockPath`; true when it was
    // delivered and taken within `timeoutMs`.
    static bool handOver(const QString& lockPath, const QString& path, int timeoutMs = 3000);

    // The socket of the instance holding `lockPath`: the lock file's path
    // with ".sock" appended.
    static QString socketPath(const QString& lockPath);

    // The per-user lock file: the runtime folder when the system has one,
    // else the temporary folder.
    static QString defaultLockPath();

private:
    QString lockPath_;
    std::unique_ptr<QLockFile> lock_;
    std::unique_ptr<QLocalServer> server_;
    bool held_ = false;
};

}  // namespace lasmira
