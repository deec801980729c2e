#pragma once
// A file laid out in a test's own folder where the test names it whole.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <optional>

#include <sys/stat.h>

// A file holding `text` at `path` (written over where there is one), the folders above it made as they are.
inline void writeTestFile(const QString& path, const QByteArray& text)
{
    QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// What `path` itself is (a link not followed); none where nothing is there.
inline std::optional<struct stat> lstatOf(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return st;
}
