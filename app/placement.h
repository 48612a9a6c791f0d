// Where windows were left: position and size of each window, and the pane
// widths and column order and widths of its lists, in Placemnt.ini, one
// section per window named after it. Every window that keeps its place
// saves and restores it through TFormPlacement; those always centred do not.
#pragma once

#include <QList>
#include <QRect>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QHeaderView;
class QSplitter;
class QWidget;
class TIniStorage;

// The storage over Placemnt.ini; set by the main window while it lives.
extern TIniStorage* PlacementStorage;

class TFormPlacement {
 public:
  // A window's placement in section `section` of `storage`; with no storage
  // nothing is restored or saved.
  TFormPlacement(TIniStorage* storage, std::string section);
  // The window's placement under its object name in PlacementStorage.
  explicit TFormPlacement(const QWidget& window);

  // The place in the normal state and the maximised state, as saved: Left
  // and Top are the outer corner of the desktop's frame, Width and Height
  // the size of the client area within it. The whole frame, title bar
  // included, is brought onto a screen that is there now (once the desktop
  // has drawn it, when no other window of the program showed how it
  // looks); a window never saved keeps what it has. Call before the window
  // is shown.
  void Restore(QWidget& window) const;
  // Saves the place in the normal state, also of a maximised window, so
  // that Restore puts it back where it was.
  void Save(const QWidget& window);

  // Pane sizes of a splitter, under `name` inside the window's section.
  void RestoreSplitter(QSplitter& splitter, std::string_view name) const;
  void SaveSplitter(const QSplitter& splitter, std::string_view name);

  // Column order and widths of a list's header.
  void RestoreHeader(QHeaderView& header, std::string_view name) const;
  void SaveHeader(const QHeaderView& header, std::string_view name);

 private:
  std::string Key(std::string_view name) const;
  std::optional<int> ReadInt(std::string_view name) const;

  TIniStorage* storage_;
  std::string section_;
};

// `frame` moved, and shrunk when it is larger, so that it lies wholly on a
// screen: the one it overlaps most, or the first (the primary) when it
// overlaps none. `screens` are the screens' available areas.
QRect FitOntoScreens(const QRect& frame, const QList<QRect>& screens);

// "3,1,2" as numbers when it holds exactly `count` whole numbers; nullopt
// for anything else.
std::optional<std::vector<int>> ParseIntList(std::string_view text, size_t count);

// Moves a window, keeping its size, so that the centre of its frame is
// that of `over` (a window) or, for null, of the screen it is on; for the
// dialogs that are centred on their owner or on the screen whatever was
// saved. A frame the desktop has not drawn yet is taken to look like that
// of the program's other windows, and the window is centred again once it
// has been drawn.
void CentreWindow(QWidget& window, const QWidget* over);
