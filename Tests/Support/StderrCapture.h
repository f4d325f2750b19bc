#pragma once

#include <QByteArray>

#include <cstdio>
#include <unistd.h>

namespace vetra::test {

// Catches what the process writes to standard error (where the log goes) while it lives.
class StderrCapture {
public:
    StderrCapture() {
        fflush(stderr);
        saved_ = ::dup(2);
        file_ = std::tmpfile();
        ::dup2(fileno(file_), 2);
    }
    ~StderrCapture() { restore(); }
    QByteArray text() {
        restore();
        std::rewind(file_);
        QByteArray out;
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, file_)) > 0)
            out.append(buf, qsizetype(n));
        return out;
    }

private:
    void restore() {
        if (saved_ < 0) return;
        fflush(stderr);
        ::dup2(saved_, 2);
        ::close(saved_);
        saved_ = -1;
    }
    int saved_ = -1;
    FILE* file_ = nullptr;
};

} // namespace vetra::test
