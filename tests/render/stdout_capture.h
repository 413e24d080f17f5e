/*
 * Points descriptor 1 at a temporary file until the first text() call or destruction puts the old
 * target back.
 */
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>

// Collects what is written to file descriptor 1 (printf included) between
// construction and text().
class StdoutCapture {
  public:
    StdoutCapture() : file_(std::tmpfile()) {
        // Text buffered earlier must leave first, or it would land in the capture.
        std::fflush(stdout);
        saved_ = dup(1);
        dup2(fileno(file_), 1);
    }
    ~StdoutCapture() {
        restore();
        std::fclose(file_);
    }
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;

    std::string text() {
        restore();
        std::string out;
        std::rewind(file_);
        for (int c = std::fgetc(file_); c != EOF; c = std::fgetc(file_)) {
            out.push_back(static_cast<char>(c));
        }
        return out;
    }

  private:
    void restore() {
        if (saved_ >= 0) {
            // Buffered output must reach the file before descriptor 1 switches back.
            std::fflush(stdout);
            dup2(saved_, 1);
            close(saved_);
            // Makes the destructor's restore() a no-op after text().
            saved_ = -1;
        }
    }

    std::FILE* file_;
    int saved_ = -1;
};
