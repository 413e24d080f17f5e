#pragma once

#include <memory>
#include <optional>
#include <string>

#include "ui/dialog_process.h"
#include "ui/kdialog_progress.h"

// The progress window of a load of `path`, titled "Load Texture", naming the
// file and with a Cancel button: zenity's pulsing one, or kdialog's where
// zenity cannot be started. Polled by the event loop; destroyed, whatever of
// it still runs is killed.
class ProgressWindow {
  public:
    explicit ProgressWindow(const std::string& path);

    // Nothing while a window starts or shows; then how it ended (it is then
    // gone): Cancelled when the user cancelled or closed it, NotShown when
    // neither program could show one.
    std::optional<ProgressEnd> poll();
    // Closes it (the load has ended): true once it has gone. Polled until
    // then; poll() is not asked any more.
    bool close();

  private:
    std::string path_;
    std::unique_ptr<DialogProcess> zenity_;
    std::unique_ptr<KdialogProgress> kdialog_;
};

// The progress window's text for a file in zenity: zenity reads it as markup
// after undoing backslash escapes, so both are escaped.
std::string zenityProgressText(const std::string& path);

// The progress window's text for a file, in kdialog's label: "Loading " and
// the file name without its folder, shown as it is. The label reads a text
// as rich text when it looks like markup (and then undoes entities), and
// kdialog turns a backslash and 'n' into a line break, so the text is always
// rich text, with '&', '<', '>' and '\' as entities and white space kept.
std::string kdialogProgressText(const std::string& path);
