#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace vetra::test {

// A private temporary folder removed with the object, with small helpers for
// laying out fixture files inside it.
class TempDir {
public:
    TempDir();

    QString path() const { return dir_.path(); }
    // Absolute path of a relative name inside the folder.
    QString file(const QString& relative) const;
    // Writes bytes to a relative path, creating parent folders; returns the absolute path.
    QString write(const QString& relative, const QByteArray& bytes) const;
    QByteArray read(const QString& relative) const;
    bool exists(const QString& relative) const;

private:
    QTemporaryDir dir_;
};

} // namespace vetra::test
