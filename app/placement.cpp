#include "placement.h"

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QPointer>
#include <QScreen>
#include <QSplitter>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <utility>

#include "applimits.h"
#include "inistorage.h"
#include "variant.h"
#include "uitext.h"

TIniStorage* PlacementStorage = nullptr;

namespace {

std::string JoinInts(const std::vector<int>& values) {
  std::string text;
  for (int v : values) text += (text.empty() ? "" : ",") + std::to_string(v);
  return text;
}

bool ValidSize(int size) { return size >= 0 && size <= kMaxSavedWindowExtent; }

// A saved position that far off is on no screen anyway; brought within
// reach first, so that a frame's right and bottom edges stay numbers.
int ReachablePosition(int position) { return std::clamp(position, -kMaxSavedWindowExtent, kMaxSavedWindowExtent); }

QList<QRect> AvailableScreens() {
  QList<QRect> areas;
  for (const QScreen* screen : QGuiApplication::screens()) areas.append(screen->availableGeometry());
  if (QScreen* primary = QGuiApplication::primaryScreen()) {
    areas.removeOne(primary->availableGeometry());
    areas.prepend(primary->availableGeometry());
  }
  return areas;
}

bool InNormalState(const QWidget& window) {
  return !(window.windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
}

// The widths of the frame the desktop put around a shown window; nullopt
// while it has told none (before the window is mapped, offscreen, on a
// desktop without frames), or nothing that can be one yet.
std::optional<QMargins> KnownFrameMargins(const QWidget& window) {
  QRect frame = window.frameGeometry(), area = window.geometry();
  if (!window.isVisible() || frame == area || !frame.contains(area)) return std::nullopt;
  return QMargins(area.left() - frame.left(), area.top() - frame.top(), frame.right() - area.right(),
                  frame.bottom() - area.bottom());
}

// The frame a window is about to get: its own when known, else that of
// `like` or of another window of the program in its normal state (the
// desktop draws them alike), else none.
QMargins ExpectedFrameMargins(const QWidget& window, const QWidget* like) {
  if (auto own = KnownFrameMargins(window)) return *own;
  std::vector<const QWidget*> others;
  if (like) others.push_back(like);
  for (const QWidget* other : QApplication::topLevelWidgets()) others.push_back(other);
  for (const QWidget* other : others)
    if (other != &window && InNormalState(*other))
      if (auto margins = KnownFrameMargins(*other)) return *margins;
  return {};
}

// Watches a window whose place is kept or chosen here. It notes the frame
// the desktop gives the window in its normal state (a maximised window
// knows its normal place only without it), and once that frame is first
// known it runs what needed it and had to be guessed before the window
// was shown.
class TFrameWatch : public QObject {
 public:
  static TFrameWatch& Of(QWidget& window) {
    if (TFrameWatch* watch = Find(window)) return *watch;
    return *new TFrameWatch(window);
  }
  static TFrameWatch* Find(const QWidget& window) {
    return window.findChild<TFrameWatch*>(kName, Qt::FindDirectChildrenOnly);
  }

  std::optional<QMargins> normalMargins;
  std::function<void()> onceFrameKnown;

 protected:
  // The frame is known after the desktop has moved the window into it, or
  // put it around the window where it stood, which the window itself does
  // not hear of: its native window's first exposure tells.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &window_ && event->type() == QEvent::Show) {
      WatchNativeWindow();
      LookAgainWhilePending(kFrameLooks);
    }
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show ||
        event->type() == QEvent::Expose)
      NoteFrame();
    return false;
  }

 private:
  static constexpr const char* kName = "FrameWatch";
  void NoteFrame() {
    if (!InNormalState(window_)) return;
    std::optional<QMargins> margins = KnownFrameMargins(window_);
    if (!margins) return;
    // The state may lag behind the desktop's move: a frame filling the
    // screen is a maximised one.
    if (!window_.screen() || window_.frameGeometry() != window_.screen()->availableGeometry()) normalMargins = margins;
    // Later, not inside the desktop's own move.
    if (onceFrameKnown) QMetaObject::invokeMethod(this, std::exchange(onceFrameKnown, nullptr), Qt::QueuedConnection);
  }
  // Qt learns the frame's widths from the desktop without telling the
  // window; when no event has shown them yet, they are looked for a few
  // times after the window shows.
  void LookAgainWhilePending(int times) {
    if (!onceFrameKnown || times <= 0) return;
    QTimer::singleShot(kFrameLookIntervalMs, this, [this, times] {
      NoteFrame();
      LookAgainWhilePending(times - 1);
    });
  }
  explicit TFrameWatch(QWidget& window) : QObject(&window), window_(window) {
    setObjectName(kName);
    window.installEventFilter(this);
    WatchNativeWindow();
  }
  void WatchNativeWindow() {
    QWindow* native = window_.windowHandle();
    if (!native || native == native_) return;
    native_ = native;
    native->installEventFilter(this);
  }
  QWidget& window_;
  QPointer<QWindow> native_;
};

// Puts the outer corner of a window's frame at `corner`, `margins` being
// the frame expected. Qt takes a window's position for its frame's before
// the window is made and once the frame is known, but for its client
// area's in between (a dialog placed as it shows).
void MoveFrameTo(QWidget& window, QPoint corner, const QMargins& margins) {
  if (window.testAttribute(Qt::WA_WState_Created) && !KnownFrameMargins(window))
    corner += QPoint(margins.left(), margins.top());
  window.move(corner);
}

// A window moved, and shrunk when it is larger, so that its whole frame
// lies on a screen, title bar included.
void FitFrameOntoScreens(QWidget& window) {
  QMargins margins = ExpectedFrameMargins(window, nullptr);
  QRect frame = window.frameGeometry();
  QRect fitted = FitOntoScreens(frame, AvailableScreens());
  if (fitted == frame) return;
  window.resize(fitted.size().shrunkBy(margins));
  MoveFrameTo(window, fitted.topLeft(), margins);
}

}  // namespace

std::optional<std::vector<int>> ParseIntList(std::string_view text, size_t count) {
  std::vector<int> values;
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    std::string_view part = text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    int64_t v;
    if (!TryStrToInt64(part, v) || v < INT32_MIN || v > INT32_MAX) return std::nullopt;
    values.push_back(static_cast<int>(v));
    if (values.size() > count || comma == std::string_view::npos) break;
    start = comma + 1;
  }
  if (values.size() != count) return std::nullopt;
  return values;
}

QRect FitOntoScreens(const QRect& frame, const QList<QRect>& screens) {
  if (screens.isEmpty()) return frame;
  QRect target = screens.front();
  qint64 best = 0;
  for (const QRect& s : screens) {
    QRect overlap = s.intersected(frame);
    qint64 area = overlap.isEmpty() ? 0 : qint64(overlap.width()) * overlap.height();
    if (area > best) {
      best = area;
      target = s;
    }
  }
  QRect fitted(frame.topLeft(), frame.size().expandedTo(QSize(0, 0)).boundedTo(target.size()));
  fitted.moveLeft(std::clamp(fitted.left(), target.left(), target.right() - fitted.width() + 1));
  fitted.moveTop(std::clamp(fitted.top(), target.top(), target.bottom() - fitted.height() + 1));
  return fitted;
}

TFormPlacement::TFormPlacement(TIniStorage* storage, std::string section)
    : storage_(storage), section_(std::move(section)) {}

TFormPlacement::TFormPlacement(const QWidget& window)
    : TFormPlacement(PlacementStorage, CpStr(window.objectName())) {}

std::string TFormPlacement::Key(std::string_view name) const { return section_ + "\\" + std::string(name); }

std::optional<int> TFormPlacement::ReadInt(std::string_view name) const {
  auto values = ParseIntList(storage_->ReadString(Key(name), ""), 1);
  if (!values) return std::nullopt;
  return values->front();
}

void TFormPlacement::Restore(QWidget& window) const {
  if (!storage_ || section_.empty()) return;
  TFrameWatch& watch = TFrameWatch::Of(window);
  auto left = ReadInt("Left"), top = ReadInt("Top"), width = ReadInt("Width"), height = ReadInt("Height");
  if (!left || !top || !width || !height || *width <= 0 || *height <= 0 || !ValidSize(*width) ||
      !ValidSize(*height))
    return;
  // Never smaller than the window's controls need.
  QSize size = QSize(*width, *height).expandedTo(window.minimumSizeHint());
  // The whole frame comes onto a screen: as the desktop will draw it when
  // another window shows how, else as soon as the desktop has drawn it.
  QMargins margins = ExpectedFrameMargins(window, nullptr);
  QRect frame = FitOntoScreens(QRect(QPoint(ReachablePosition(*left), ReachablePosition(*top)), size.grownBy(margins)),
                               AvailableScreens());
  window.resize(frame.size().shrunkBy(margins));
  MoveFrameTo(window, frame.topLeft(), margins);
  watch.onceFrameKnown = [&window] { FitFrameOntoScreens(window); };
  if (storage_->ReadBool(Key("Maximized"), false)) window.setWindowState(window.windowState() | Qt::WindowMaximized);
}

void TFormPlacement::Save(const QWidget& window) {
  if (!storage_ || section_.empty()) return;
  QRect place(window.pos(), window.size());
  if (window.isMaximized() && !window.normalGeometry().isEmpty()) {
    // The normal place of a maximised window is known by its client area
    // once the window has been shown in its normal state; before that it
    // is still the corner it was given.
    QRect normal = window.normalGeometry();
    const TFrameWatch* watch = TFrameWatch::Find(window);
    QMargins margins = watch && watch->normalMargins ? *watch->normalMargins : QMargins();
    place = QRect(normal.topLeft() - QPoint(margins.left(), margins.top()), normal.size());
  }
  storage_->WriteInteger(Key("Left"), place.left());
  storage_->WriteInteger(Key("Top"), place.top());
  storage_->WriteInteger(Key("Width"), place.width());
  storage_->WriteInteger(Key("Height"), place.height());
  storage_->WriteBool(Key("Maximized"), window.isMaximized());
}

void TFormPlacement::RestoreSplitter(QSplitter& splitter, std::string_view name) const {
  if (!storage_) return;
  auto sizes = ParseIntList(storage_->ReadString(Key(std::string(name) + ".Sizes"), ""), splitter.count());
  if (!sizes || !std::all_of(sizes->begin(), sizes->end(), ValidSize)) return;
  splitter.setSizes(QList<int>(sizes->begin(), sizes->end()));
}

void TFormPlacement::SaveSplitter(const QSplitter& splitter, std::string_view name) {
  if (!storage_) return;
  QList<int> sizes = splitter.sizes();
  storage_->WriteString(Key(std::string(name) + ".Sizes"), JoinInts(std::vector<int>(sizes.begin(), sizes.end())));
}

void TFormPlacement::RestoreHeader(QHeaderView& header, std::string_view name) const {
  if (!storage_) return;
  size_t count = static_cast<size_t>(header.count());
  auto order = ParseIntList(storage_->ReadString(Key(std::string(name) + ".Order"), ""), count);
  if (order) {
    // Only an order naming every column once is used.
    std::vector<int> sorted = *order;
    std::sort(sorted.begin(), sorted.end());
    bool permutation = true;
    for (size_t i = 0; i < sorted.size(); ++i) permutation = permutation && sorted[i] == static_cast<int>(i);
    if (permutation)
      for (int visual = 0; visual < static_cast<int>(count); ++visual)
        header.moveSection(header.visualIndex((*order)[visual]), visual);
  }
  auto widths = ParseIntList(storage_->ReadString(Key(std::string(name) + ".Widths"), ""), count);
  if (widths && std::all_of(widths->begin(), widths->end(), ValidSize))
    for (int logical = 0; logical < static_cast<int>(count); ++logical) header.resizeSection(logical, (*widths)[logical]);
}

void TFormPlacement::SaveHeader(const QHeaderView& header, std::string_view name) {
  if (!storage_) return;
  std::vector<int> order, widths;
  for (int visual = 0; visual < header.count(); ++visual) order.push_back(header.logicalIndex(visual));
  for (int logical = 0; logical < header.count(); ++logical) widths.push_back(header.sectionSize(logical));
  storage_->WriteString(Key(std::string(name) + ".Order"), JoinInts(order));
  storage_->WriteString(Key(std::string(name) + ".Widths"), JoinInts(widths));
}

void CentreWindow(QWidget& window, const QWidget* over) {
  QRect area;
  if (over) {
    area = over->frameGeometry();
  } else if (QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen()) {
    area = screen->availableGeometry();
  }
  if (area.isEmpty()) return;
  QMargins margins = ExpectedFrameMargins(window, over);
  QRect frame(QPoint(), window.size().grownBy(margins));
  frame.moveCenter(area.center());
  MoveFrameTo(window, FitOntoScreens(frame, AvailableScreens()).topLeft(), margins);
  // A frame guessed before the desktop has drawn it is centred again once
  // it has.
  if (KnownFrameMargins(window)) return;
  TFrameWatch::Of(window).onceFrameKnown = [&window, owner = QPointer<const QWidget>(over), hadOwner = over != nullptr] {
    if (owner || !hadOwner) CentreWindow(window, owner);
  };
}
