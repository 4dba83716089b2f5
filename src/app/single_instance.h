// One running program per user: the first start holds a lock file, a second
// start finds it held and ends.
#pragma once

#include <QLockFile>
#include <QString>
#include <memory>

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

    // The per-user lock file: the runtime folder when the system has one,
    // else the temporary folder.
    static QString defaultLockPath();

private:
    std::unique_ptr<QLockFile> lock_;
    bool held_ = false;
};

}  // namespace lasmira
