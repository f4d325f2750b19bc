// The Notes tile's views offscreen: the Markdown view, the rows, the note view, the tile's
// body, foot and keys, drawn light and dark.
#include "VetraNative/Notes/Views/MarkdownView.h"
#include "VetraNative/Notes/Views/NoteDetail.h"
#include "VetraNative/Notes/Views/NoteRowView.h"
#include "VetraNative/Notes/Views/NotesTile.h"

#include "VetraCore/Notes/Markdown.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Clock.h"
#include "VetraNative/Notes/NoteDrafts.h"
#include "VetraNative/Notes/NotesController.h"
#include "VetraNative/Notes/NotesVault.h"
#include "VetraNative/Notes/WorkOpen.h"
#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Panel/Kit/Field.h"
#include "VetraNative/Panel/Kit/Motion.h"
#include "VetraNative/Theme/ThemeController.h"

#include "Support/EventLoop.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QAbstractButton>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QTextDocument>
#include <QMouseEvent>
#include <QScrollArea>
#include <QKeyEvent>
#include <QTextEdit>
#include <QUrl>

using namespace vetra;
using vetra::test::TempDir;
using vetra::test::waitFor;

namespace {

std::unique_ptr<MarkdownView> view(const QString& text, int offset = 0, std::function<void(int)> tick = {},
                                   std::function<QString(const QString&)> wiki = {}) {
    if (!wiki) wiki = [](const QString& name) { return QStringLiteral("obsidian://open?vault=V&file=") + name; };
    auto v = std::make_unique<MarkdownView>(Markdown::parse(text), offset, wiki, std::move(tick));
    v->resize(264, v->heightForWidth(264));
    return v;
}

void click(QWidget* w, QPointF at) {
    const QPointF global = w->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &release);
}

void type(QWidget* w, int key, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(w, &release);
}

// A controller over a temporary vault, as the app builds it, for the views.
struct ViewRig {
    TempDir dir;
    QString vault = dir.file(QStringLiteral("Vault"));
    bool inApp = false;
    VetraStore store{dir.file(QStringLiteral("data"))};
    std::shared_ptr<NotesVault> notesVault = std::make_shared<NotesVault>(
        [this] { return vault; }, [this] { return inApp; }, [](const QString&) { return true; });
    NoteDrafts drafts{store, notesVault};
    TileContext ctx{false};
    std::unique_ptr<NotesController> notes;

    explicit ViewRig(bool withVault = true) {
        if (withVault) QDir().mkpath(vault);
        NotesController::Deps d;
        d.vault = notesVault;
        d.drafts = &drafts;
        d.store = &store;
        d.context = &ctx;
        notes = std::make_unique<NotesController>(std::move(d));
        ctx.setPanelOpen(true);
    }
    void settle() {
        ASSERT_TRUE(waitFor([&] {
            notes->drainQueue();
            QCoreApplication::processEvents();
            return notes->busy() == 0;
        }));
    }
    QString put(const QString& relative, const QByteArray& text) const {
        const QString path = vault + u'/' + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }
    // The plan note, put in the vault and opened, as each case starts from it.
    QString openPlan(const QByteArray& text) {
        const QString path = put(QStringLiteral("Vetra/Notes/plan.md"), text);
        notes->start();
        settle();
        notes->openNote(QStringLiteral("v:") + path);
        settle();
        return path;
    }
    // Another program writes the note after it was read: newer on disk than what the editor holds.
    void changedElsewhere(const QString& path, const QByteArray& text) {
        put(QStringLiteral("Vetra/Notes/plan.md"), text);
        QFile touched(path);
        ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
        touched.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime);
    }
};

QImage render(QWidget& w, ThemeName scheme, QSize size) {
    ThemeController::shared().choose(scheme == ThemeName::dark ? ThemePref::dark : ThemePref::light);
    w.resize(size);
    w.show();
    vetra::test::turnTheLoop();
    QImage image(size * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Theme::ns(QStringLiteral("tone-butter"), scheme));
    w.render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

void keep(const QImage& image, const char* name) {
    // Set VETRA_NOTES_SHOTS to a folder to look at the pictures.
    const QByteArray folder = qgetenv("VETRA_NOTES_SHOTS");
    if (!folder.isEmpty()) image.save(QDir(QString::fromLocal8Bit(folder)).filePath(QString::fromLatin1(name)));
}

int marked(const QImage& image) {
    const QRgb ground = image.pixel(image.width() - 1, image.height() - 1);
    int n = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            n += image.pixel(x, y) != ground;
    return n;
}

} // namespace

TEST(NotesMarkdownView, PiecesFontsAndInks) {
    auto v = view("# Big\n### Small\npara\n> quote\n---\n```\ncode\n```");
    ASSERT_EQ(v->pieceCount(), 6);
    const QStringList kinds{"h", "h", "p", "quote", "hr", "code"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(v->pieceKind(i), kinds[i]);
    EXPECT_EQ(v->pieceFont(0).pixelSize(), 15);
    EXPECT_EQ(v->pieceInk(0), "ink");
    EXPECT_EQ(v->pieceFont(1).pixelSize(), 13);
    EXPECT_EQ(v->pieceInk(1), "muted-deep");
    EXPECT_EQ(v->pieceInk(3), "muted-deep");
    EXPECT_EQ(v->pieceIndent(3), 12);
    // A heading keeps 8 points above it; blocks are 8 apart.
    EXPECT_DOUBLE_EQ(v->pieceRect(1).top(), v->pieceRect(0).bottom() + 8);
    EXPECT_GE(v->pieceRect(1).height(), 8);
    // Nothing but the 16 points below.
    MarkdownView empty(std::vector<Markdown::Block>{}, 0, {}, {});
    EXPECT_EQ(empty.heightForWidth(200), 16);
}

TEST(NotesMarkdownView, ListMarkersIndentsAndTaskBoxes) {
    auto v = view("1. one\n   1. nested\n     1. deeper\n2. two");
    ASSERT_EQ(v->pieceCount(), 4);
    EXPECT_EQ(v->pieceMarker(0), "1.");
    EXPECT_EQ(v->pieceMarker(1), "2.");
    EXPECT_EQ(v->pieceMarker(2), "3.");
    EXPECT_EQ(v->pieceMarker(3), "4.");
    // Depth 2 sits 32 points further in (give or take the markers' own widths).
    EXPECT_NEAR(v->pieceIndent(2) - v->pieceIndent(0), 32, 2);

    auto bullets = view("- a\n- b");
    EXPECT_EQ(bullets->pieceMarker(0), "\u2022");

    // A list with a task: no markers, no padding; the plain item shows only its text.
    int ticked = -1;
    auto tasks = view("- [ ] todo\n- plain", 2, [&](int line) { ticked = line; });
    EXPECT_EQ(tasks->pieceMarker(1), "");
    EXPECT_EQ(tasks->pieceIndent(1), 0);
    EXPECT_EQ(tasks->pieceIndent(0), 24);
    const auto box = tasks->taskBox(0);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->left(), 0);
    EXPECT_EQ(box->size(), QSizeF(16, 16));
    tasks->show();
    click(tasks.get(), box->center());
    EXPECT_EQ(ticked, 2);
    EXPECT_FALSE(tasks->taskBox(1));
}

TEST(NotesMarkdownView, RunsTakeTheirAttributesOverTheirWholeExtent) {
    auto v = view("**a `c`** [#t](https://x) [bad](ftp://x) [[Page|Label]] ~~s~~ *i*");
    ASSERT_EQ(v->pieceCount(), 1);
    const auto spans = v->spans(0);
    const QString text = v->pieceText(0);
    const auto at = [&](const QString& piece) {
        const int start = int(text.indexOf(piece));
        for (const auto& s : spans)
            if (start >= s.start && start < s.start + s.length) return s;
        return MarkdownView::Span{};
    };
    // The code span inside bold takes the bold face and keeps its ground.
    EXPECT_EQ(at("c ").weight, 600);
    EXPECT_FALSE(at("c ").mono);
    EXPECT_EQ(at("c ").background, "wash-1");
    // A tag inside a link turns the link's blue and opens the link.
    EXPECT_EQ(at("#t").ink, "ink-blue");
    EXPECT_EQ(at("#t").href, "https://x");
    // A link the check refuses is its plain text.
    EXPECT_EQ(at("bad").href, "");
    EXPECT_EQ(at("bad").ink, "");
    EXPECT_EQ(at("Label").href, "obsidian://open?vault=V&file=Page");
    EXPECT_TRUE(at("Label").underline);
    EXPECT_TRUE(at("s ").strike);
    EXPECT_TRUE(at("i").italic);
    // A wiki link whose address does not parse stays blue and underlined but opens nothing.
    auto broken = view("[[x]]", 0, {}, [](const QString&) { return QStringLiteral("http://[bad"); });
    ASSERT_EQ(broken->spans(0).size(), 1);
    EXPECT_EQ(broken->spans(0)[0].ink, "ink-blue");
    EXPECT_EQ(broken->spans(0)[0].href, "");
}

TEST(NotesMarkdownView, OnlySafeLinksOpenOnClick) {
    QList<QUrl> opened;
    auto before = WorkOpen::opener();
    WorkOpen::opener() = [&](const QUrl& url) {
        opened << url;
        return true;
    };
    auto v = view("[web](https://example.org) and [file](file:///etc/passwd)");
    v->show();
    const QString text = v->pieceText(0);
    const QFontMetricsF fm(v->pieceFont(0));
    const auto pointAt = [&](const QString& word) {
        return QPointF(fm.horizontalAdvance(text.left(text.indexOf(word))) + 3, fm.ascent() / 2 + 2);
    };
    EXPECT_EQ(v->linkAt(pointAt("web")), QString("https://example.org"));
    EXPECT_FALSE(v->linkAt(pointAt("file")));
    click(v.get(), pointAt("web"));
    click(v.get(), pointAt("file"));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].toString(), "https://example.org");
    EXPECT_FALSE(WorkOpen::url("file:///etc/passwd"));
    EXPECT_FALSE(WorkOpen::url("https://[bad"));
    WorkOpen::opener() = before;
}

TEST(NotesMarkdownView, ALongNoteLaysOutOnlyWhatShows) {
    QString text;
    for (int i = 0; i < 5000; ++i)
        text += QStringLiteral("Paragraph %1 with **bold** words and a [link](https://x).\n\n").arg(i);
    MarkdownView v(Markdown::parse(text), 0, {}, {});
    v.resize(264, 400);
    QImage image(264, 400, QImage::Format_ARGB32_Premultiplied);
    v.render(&image);
    EXPECT_GT(v.laidOut(), 0);
    EXPECT_LT(v.laidOut(), 100);
    EXPECT_GT(v.heightForWidth(264), 5000 * 10);
    // Selection and copy inside one block.
    v.selectAllOf(0);
    EXPECT_EQ(v.selectedText(), "Paragraph 0 with bold words and a link.");
}

// The note view opens from the outline and parses each block's runs when it first needs them;
// what it shows must be what the fully parsed blocks show.
TEST(NotesMarkdownView, AnOutlineShowsWhatTheParsedBlocksShow) {
    const QString text = QStringLiteral(
        "# Head **bold** #tag\n\npara with `code` and [l](https://x) and [[Page|Label]]\n\n"
        "> quoted *i* ~~s~~\n\n- [ ] task **b**\n  - nested [[W]]\n1. one\n2. two\n\n---\n\n"
        "```js\nlet x = 1;\n```\nlast plain line");
    const auto wiki = [](const QString& name) { return QStringLiteral("obsidian://open?file=") + name; };
    MarkdownView parsed(Markdown::parse(text), 0, wiki, {});
    MarkdownView outlined(Markdown::outline(text), 0, wiki, {});
    ASSERT_EQ(outlined.pieceCount(), parsed.pieceCount());
    ASSERT_EQ(parsed.pieceCount(), 10);
    const auto same = [](const MarkdownView::Span& a, const MarkdownView::Span& b) {
        return a.start == b.start && a.length == b.length && a.ink == b.ink && a.background == b.background &&
               a.href == b.href && a.strike == b.strike && a.underline == b.underline && a.italic == b.italic &&
               a.mono == b.mono && a.size == b.size && a.weight == b.weight;
    };
    // From the last piece back, so the runs are parsed out of order.
    for (int i = parsed.pieceCount() - 1; i >= 0; --i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(outlined.pieceKind(i), parsed.pieceKind(i));
        EXPECT_EQ(outlined.pieceText(i), parsed.pieceText(i));
        EXPECT_EQ(outlined.pieceMarker(i), parsed.pieceMarker(i));
        EXPECT_EQ(outlined.pieceIndent(i), parsed.pieceIndent(i));
        const auto a = outlined.spans(i), b = parsed.spans(i);
        ASSERT_EQ(a.size(), b.size());
        for (qsizetype k = 0; k < a.size(); ++k)
            EXPECT_TRUE(same(a[k], b[k])) << k;
    }
    EXPECT_EQ(outlined.heightForWidth(264), parsed.heightForWidth(264));
    EXPECT_TRUE(outlined.taskBox(3));
    EXPECT_EQ(outlined.pieceText(0), "Head bold #tag");
}

TEST(NotesRowView, LinesLabelsAndBadges) {
    NoteRow draft;
    draft.key = "d:1";
    draft.kind = NoteRow::Kind::draft;
    draft.title = "T";
    draft.place = "In Pindle";
    EXPECT_EQ(NoteRowView::textLine(draft), "In Pindle");
    NoteRow vaultRow = draft;
    vaultRow.kind = NoteRow::Kind::vault;
    vaultRow.place = "";
    EXPECT_EQ(NoteRowView::textLine(vaultRow), "Empty note");
    vaultRow.snippet = "s";
    EXPECT_EQ(NoteRowView::textLine(vaultRow), "s");

    const double now = QDateTime::currentMSecsSinceEpoch();
    vaultRow.at = now - 5 * 60'000;
    EXPECT_EQ(NoteRowView::accessibleLabel(vaultRow, now), "T, in , 5 min ago");
    NoteRow both = vaultRow;
    both.pinned = true;
    both.via = QStringLiteral("voice");
    both.place = "Vault";
    EXPECT_EQ(NoteRowView::accessibleLabel(both, now), "T, pinned, said out loud, in Vault, 5 min ago");
    using B = NoteRowView::Badge;
    EXPECT_EQ(NoteRowView::badge(both), (B{"pin.fill", "ink-pink", "tint-pink"}));
    both.pinned = false;
    EXPECT_EQ(NoteRowView::badge(both), (B{"waveform", "ink-blue", "tint-blue"}));
    EXPECT_EQ(NoteRowView::badge(draft), (B{"note.text", "", "veil-strong"}));
    EXPECT_EQ(NoteRowView::badge(vaultRow), (B{"doc.text.fill", "", "veil-strong"}));
}

TEST(NotesDetailView, FooterMessageAndContentFollowTheNote) {
    ViewRig rig;
    const QString path = rig.put("Vetra/Notes/plan.md", "# Plan\n\n- [ ] one");
    rig.notes->start();
    rig.settle();
    rig.notes->openNote(QStringLiteral("v:") + path);
    NoteDetail detail(*rig.notes);
    detail.resize(272, 400);
    EXPECT_EQ(detail.contentKind(), "opening");
    EXPECT_EQ(detail.footTitles(), QStringList{"Obsidian"});
    rig.settle();
    EXPECT_EQ(detail.contentKind(), "note");
    EXPECT_EQ(detail.footTitles(), (QStringList{"Edit", "Obsidian"}));
    EXPECT_EQ(detail.titleText(), "Plan");
    rig.notes->togglePin(QStringLiteral("v:") + path);
    ASSERT_TRUE(waitFor([&] { return detail.pinButton()->on(); }));
    EXPECT_EQ(detail.pinButton()->toolTip(), "Unpin (P)");
    rig.notes->startEditing();
    EXPECT_EQ(detail.contentKind(), "editor");
    EXPECT_EQ(detail.footTitles(), (QStringList{"Save", "Cancel"}));
    ASSERT_TRUE(detail.editor());
    EXPECT_EQ(detail.editor()->toPlainText(), "# Plan\n\n- [ ] one");
    detail.editor()->setPlainText("- [x] one");
    EXPECT_EQ(rig.notes->editorText(), "- [x] one");
    type(detail.editor(), Qt::Key_Escape);
    EXPECT_EQ(detail.messageText(), NotesController::unsavedWarning);
    EXPECT_TRUE(detail.messageButtons().isEmpty());
    // Typing withdraws the warning.
    type(detail.editor(), Qt::Key_A, QStringLiteral("a"));
    EXPECT_FALSE(rig.notes->armedDiscard());
    EXPECT_FALSE(detail.messageText());
    // A conflict offers both answers.
    rig.changedElsewhere(path, "# Plan\n\ntheirs");
    rig.notes->saveEdit();
    rig.settle();
    EXPECT_EQ(detail.messageButtons(), (QStringList{"Show theirs", "Save mine as a copy"}));
}

// A save conflict in a narrow tile: the message and its answers wrap inside the box, the
// box inside the note view, in both of the conflict's forms (with my text kept, and a
// tick's conflict with only theirs); then both versions, mine in the editor and theirs in
// the reader, wrap their long lines and break a word wider than the view instead of
// running past it.
TEST(NotesDetailView, AConflictAndBothVersionsWrapInsideTheView) {
    const QString longWord = QStringLiteral("https://example.org/") + QString(160, u'x');
    const QString longLine = QStringLiteral("A long line of words that runs on and on past any tile's edge, ").repeated(4);
    const QString theirs = QStringLiteral("# Plan\n\n") + longLine + QStringLiteral("\n\n") + longWord;
    struct Case {
        int width;
        bool mine;
    };
    for (const Case c : {Case{200, true}, Case{272, true}, Case{200, false}, Case{272, false}}) {
        SCOPED_TRACE(testing::Message() << "width " << c.width << (c.mine ? ", mine kept" : ", a tick's conflict"));
        ViewRig rig;
        const QString path = rig.openPlan("# Plan\n\n- [ ] one");
        NoteDetail detail(*rig.notes);
        detail.resize(c.width, 420);
        detail.show();
        if (c.mine) {
            rig.notes->startEditing();
            detail.editor()->setPlainText(longLine + QStringLiteral("\n\n") + longWord);
        }
        rig.changedElsewhere(path, theirs.toUtf8());
        if (c.mine) rig.notes->saveEdit();
        else rig.notes->tick(2);
        rig.settle();
        ASSERT_TRUE(detail.messageText());
        vetra::test::turnTheLoop();

        // Nothing asks for more room than the tile gives: a window grows to its content's
        // least width, a view in a tile would cut it instead.
        EXPECT_EQ(detail.width(), c.width) << "the view's content needs " << detail.minimumSizeHint().width();
        const QRect view(0, 0, c.width, detail.height());
        if (c.mine) {
            // Mine, in the editor: no line is wider than the editor shows, and it lies in the view.
            ASSERT_TRUE(detail.editor());
            const QTextEdit* editor = detail.editor();
            EXPECT_LE(editor->document()->idealWidth(), editor->viewport()->width() + 1);
            EXPECT_TRUE(view.contains(QRect(editor->mapTo(&detail, QPoint()), editor->size())))
                << "the editor runs past the view";
        }
        QLabel* label = nullptr;
        for (QLabel* l : detail.findChildren<QLabel*>())
            if (l->isVisible() && l->text() == *detail.messageText()) label = l;
        ASSERT_TRUE(label);
        QWidget* box = label->parentWidget();
        const QRect boxRect(box->mapTo(&detail, QPoint()), box->size());
        EXPECT_TRUE(view.contains(boxRect)) << "the box runs past the view";
        const QRect labelRect(label->mapTo(box, QPoint()), label->size());
        EXPECT_TRUE(box->rect().contains(labelRect)) << "the message runs past its box";
        const QRect needs = label->fontMetrics().boundingRect(QRect(0, 0, label->width(), 10000), Qt::TextWordWrap,
                                                              label->text());
        EXPECT_LE(needs.width(), label->width()) << "a line of the message is cut at its right";
        EXPECT_GE(label->height(), needs.height()) << "the message's last lines are cut";
        QStringList answers;
        for (QAbstractButton* b : box->findChildren<QAbstractButton*>()) {
            if (!b->isVisible()) continue;
            answers << b->text();
            const QRect r(b->mapTo(box, QPoint()), b->size());
            EXPECT_TRUE(box->rect().contains(r)) << b->text().toStdString() << " runs past the box";
            EXPECT_FALSE(r.intersects(labelRect)) << b->text().toStdString() << " lies over the message";
            EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString() << " is cut";
        }
        EXPECT_EQ(answers, c.mine ? (QStringList{"Show theirs", "Save mine as a copy"}) : QStringList{"Show theirs"});
        const QString shot = QStringLiteral("notes-conflict-%1-%2").arg(c.width).arg(c.mine ? "mine" : "tick");
        keep(render(detail, ThemeName::light, detail.size()), (shot + QStringLiteral("-light.png")).toLatin1().constData());
        keep(render(detail, ThemeName::dark, detail.size()), (shot + QStringLiteral("-dark.png")).toLatin1().constData());
        // Made in light, read in dark: the texts take the dark inks.
        EXPECT_EQ(label->palette().color(QPalette::WindowText), TokenStyle::resolved("ink-pink", ThemeName::dark));
        if (c.mine) {
            EXPECT_EQ(detail.editor()->palette().color(QPalette::Text), TokenStyle::resolved("ink", ThemeName::dark))
                << "my text stays in the light ink on the dark ground";
        }
        ThemeController::shared().choose(ThemePref::light);

        // Theirs, in the reader: each piece is as tall as its text needs at the reader's width.
        rig.notes->showTheirs();
        rig.settle();
        vetra::test::turnTheLoop();
        MarkdownView* reader = detail.reader();
        ASSERT_TRUE(reader);
        ASSERT_GE(reader->pieceCount(), 2);
        EXPECT_EQ(detail.width(), c.width);
        EXPECT_LE(reader->mapTo(&detail, QPoint()).x() + reader->width(), c.width);
        for (int i = 0; i < reader->pieceCount(); ++i) {
            const QRectF piece = reader->pieceRect(i);
            EXPECT_LE(piece.right(), reader->width() + 0.5) << reader->pieceText(i).left(20).toStdString();
            const QFontMetricsF m(reader->pieceFont(i));
            const double lines = std::floor(m.horizontalAdvance(reader->pieceText(i)) / std::max(1.0, piece.width()));
            EXPECT_GE(piece.height() + 1, lines * m.lineSpacing())
                << "piece " << i << " lies on fewer lines than its text needs: it runs past the view";
        }
    }
}

TEST(NotesDetailView, DraftsAndTheirButtons) {
    ViewRig rig(false);
    rig.notes->start();
    rig.settle();
    rig.notes->openNote(QStringLiteral("d:welcome-1"));
    NoteDetail detail(*rig.notes);
    EXPECT_EQ(detail.footTitles(), (QStringList{"Edit", "Delete"}));
    QDir().mkpath(rig.vault);
    rig.notes->refreshVault();
    rig.settle();
    EXPECT_EQ(detail.footTitles(), (QStringList{"Edit", "Save to vault", "Delete"}));
    NotesController::OpenNote open = *rig.notes->open();
    open.via = QStringLiteral("voice");
    EXPECT_TRUE(NoteDetail::placeLine(open, "V", open.at).startsWith("In Pindle · just now"));
    open.kind = NoteRow::Kind::vault;
    open.folder = "Vetra/Notes";
    EXPECT_EQ(NoteDetail::placeLine(open, "V", open.at), "V / Vetra/Notes · just now");
    open.folder = "";
    EXPECT_EQ(NoteDetail::placeLine(open, "", open.at), " · just now");
}

TEST(NotesTileView, FootEscapeAndPanelClose) {
    ViewRig rig(false);
    NotesTile tile(*rig.notes);
    EXPECT_EQ(tile.spec().id, "notes");
    EXPECT_EQ(tile.spec().width, 296);
    rig.notes->start();
    rig.settle();
    EXPECT_EQ(NotesTile::footFor(*rig.notes), (NotesTile::Foot{"connect", ""}));
    QDir().mkpath(rig.vault);
    rig.notes->refreshVault();
    rig.settle();
    EXPECT_EQ(NotesTile::footFor(*rig.notes), NotesTile::Foot{});
    rig.notes->startSearch();
    EXPECT_EQ(NotesTile::footFor(*rig.notes), NotesTile::Foot{});
    rig.notes->endSearch();

    EXPECT_FALSE(tile.escape(rig.ctx));
    rig.notes->setField("x");
    EXPECT_TRUE(tile.escape(rig.ctx));
    rig.notes->openNote("d:welcome-1");
    tile.panelClosed(rig.ctx);
    EXPECT_FALSE(rig.notes->open());
    rig.notes->openNote("d:welcome-1");
    rig.notes->startEditing();
    tile.panelClosed(rig.ctx);
    EXPECT_TRUE(rig.notes->editing());
    rig.notes->setEditorText("changed");
    EXPECT_TRUE(tile.escape(rig.ctx));
    EXPECT_TRUE(rig.notes->armedDiscard());
    EXPECT_TRUE(tile.escape(rig.ctx));
    EXPECT_FALSE(rig.notes->editing());
    EXPECT_TRUE(tile.escape(rig.ctx));
    EXPECT_FALSE(rig.notes->open());
}

TEST(NotesTileView, MoveFootCountsMovableDrafts) {
    ViewRig rig;
    rig.notes->start();
    rig.settle();
    rig.inApp = true;
    for (const char* t : {"a", "b", "c"}) {
        rig.notes->setField(t);
        rig.notes->capture();
    }
    rig.settle();
    EXPECT_EQ(NotesTile::footFor(*rig.notes), (NotesTile::Foot{"move", "Move 3 to Vault"}));
}

TEST(NotesTileView, BodyFormsKeysStripAndSlide) {
    ViewRig rig(false);
    NotesBody body(*rig.notes, rig.ctx);
    body.resize(272, 420);
    rig.settle();
    // No vault and only the welcome draft: one row and the key help.
    EXPECT_EQ(body.rows().size(), 1);
    EXPECT_TRUE(body.keysStripShown());
    rig.notes->deleteDraft(); // nothing open: nothing happens
    rig.notes->openNote("d:welcome-1");
    rig.notes->deleteDraft();
    ASSERT_TRUE(waitFor([&] { return body.previewShown(); }));
    EXPECT_TRUE(body.rows().isEmpty());
    for (const char* t : {"a", "b", "c"}) {
        rig.notes->setField(t);
        rig.notes->capture();
    }
    rig.settle();
    EXPECT_EQ(body.rows().size(), 3);
    EXPECT_FALSE(body.keysStripShown());
    rig.notes->startSearch();
    rig.notes->setField("zzz");
    ASSERT_TRUE(waitFor([&] { return body.emptyState() != nullptr; }));
    EXPECT_FALSE(body.previewShown());
    EXPECT_EQ(body.field()->input()->placeholderText(), "Search notes");
    rig.notes->endSearch();
    EXPECT_EQ(body.field()->input()->placeholderText(), "New note, press Enter");
    // Opening a row slides the note in.
    body.rows().front()->click();
    ASSERT_TRUE(body.detail());
    ASSERT_TRUE(waitFor([&] { return body.openness() >= 1; }));
    EXPECT_TRUE(body.listPane()->testAttribute(Qt::WA_TransparentForMouseEvents));
    rig.notes->closeNote();
    ASSERT_TRUE(waitFor([&] { return body.openness() <= 0; }));
    EXPECT_FALSE(body.listPane()->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST(NotesTileView, KeysOverTheTile) {
    ViewRig rig(false);
    rig.notes->start();
    for (const char* t : {"a", "b"}) {
        rig.notes->setField(t);
        rig.notes->capture();
    }
    rig.settle();
    int focused = 0;
    const auto focus = [&] { ++focused; };
    const auto press = [&](int key, const QString& text = {}, Qt::KeyboardModifiers mods = Qt::NoModifier,
                           bool textFocus = false) {
        return NotesBody::handle({key, text, mods, textFocus}, *rig.notes, rig.ctx, focus);
    };
    // Typing over the list goes into the field; some keys travel on.
    EXPECT_TRUE(press(Qt::Key_A, "a"));
    EXPECT_EQ(rig.notes->field(), "a");
    EXPECT_EQ(focused, 1);
    for (const auto& [key, text] : QList<QPair<int, QString>>{
             {Qt::Key_Space, " "}, {Qt::Key_Return, "\r"}, {Qt::Key_Tab, "\t"}, {Qt::Key_Left, ""}, {Qt::Key_F5, ""}})
        EXPECT_FALSE(press(key, text)) << key;
    EXPECT_FALSE(press(Qt::Key_C, "c", Qt::ControlModifier));
    EXPECT_FALSE(press(Qt::Key_B, "b", Qt::NoModifier, true));
    rig.ctx.setScreen({PanelScreen::agents, std::nullopt});
    EXPECT_FALSE(press(Qt::Key_B, "b"));
    rig.ctx.setScreen({PanelScreen::workspace, std::nullopt});
    // "/" starts the search.
    EXPECT_TRUE(press(Qt::Key_Slash, "/"));
    EXPECT_TRUE(rig.notes->searching());
    rig.notes->endSearch();
    rig.notes->setField("");
    // The focus mark: down, up to the field, "p" pins, Return opens.
    const auto keys = [&] {
        QStringList k;
        for (const auto& r : rig.notes->visibleRows())
            k << r.key;
        return k;
    }();
    rig.notes->setFocusedKey(keys[0]);
    EXPECT_TRUE(press(Qt::Key_Down));
    EXPECT_EQ(rig.notes->focusedKey(), keys[1]);
    EXPECT_TRUE(press(Qt::Key_Down));
    EXPECT_EQ(rig.notes->focusedKey(), keys[2]);
    EXPECT_TRUE(press(Qt::Key_Down));
    EXPECT_EQ(rig.notes->focusedKey(), keys[2]);
    EXPECT_TRUE(press(Qt::Key_P, "p"));
    ASSERT_TRUE(waitFor([&] { return rig.notes->pins().contains(keys[2]); }));
    // The pinned row leads now.
    const QString first = rig.notes->visibleRows().front().key;
    EXPECT_EQ(first, keys[2]);
    rig.notes->setFocusedKey(first);
    focused = 0;
    EXPECT_TRUE(press(Qt::Key_Up));
    EXPECT_FALSE(rig.notes->focusedKey());
    EXPECT_EQ(focused, 1);
    rig.notes->setFocusedKey(first);
    EXPECT_TRUE(press(Qt::Key_Return, "\r"));
    ASSERT_TRUE(rig.notes->open());
    // In the note: "o" does nothing on a draft, "e" edits, then no key is taken; Left closes.
    EXPECT_FALSE(press(Qt::Key_O, "o"));
    EXPECT_TRUE(press(Qt::Key_E, "e"));
    EXPECT_TRUE(rig.notes->editing());
    EXPECT_FALSE(press(Qt::Key_Left));
    rig.notes->stopEditing();
    EXPECT_TRUE(press(Qt::Key_Left));
    EXPECT_FALSE(rig.notes->open());
    EXPECT_EQ(rig.notes->focusedKey(), first);
    rig.ctx.setPanelOpen(false);
    EXPECT_FALSE(press(Qt::Key_A, "a"));
}

TEST(NotesTileView, DrawsInLightAndDark) {
    ViewRig rig;
    rig.put("Vetra/Notes/launch.md",
            "# Launch checklist\n\n- [x] Ship the notch glow\n- [ ] Port the games\n\nThen tell **Orlen** it is in, see "
            "[[Plans]] #launch.\n\n> Keep it small.\n\n```\nmake release\n```\n");
    rig.put("groceries.md", "# Groceries\nOat milk, limes, coffee beans");
    rig.notes->start();
    rig.settle();
    rig.notes->togglePin(QStringLiteral("v:") + rig.vault + QStringLiteral("/groceries.md"));
    NotesBody body(*rig.notes, rig.ctx);
    TileEnvironment::setInk(&body, TokenStyle{QStringLiteral("ink-amber")});
    rig.settle();
    const QImage listLight = render(body, ThemeName::light, {272, 420});
    const QImage listDark = render(body, ThemeName::dark, {272, 420});
    keep(listLight, "notes-list-light.png");
    keep(listDark, "notes-list-dark.png");
    EXPECT_GT(marked(listLight), 2000);
    EXPECT_NE(listLight, listDark);
    rig.notes->openNote(QStringLiteral("v:") + rig.vault + QStringLiteral("/Vetra/Notes/launch.md"));
    rig.settle();
    ASSERT_TRUE(waitFor([&] { return body.openness() >= 1; }));
    const QImage noteLight = render(body, ThemeName::light, {272, 420});
    keep(noteLight, "notes-note-light.png");
    keep(render(body, ThemeName::dark, {272, 420}), "notes-note-dark.png");
    EXPECT_NE(noteLight, listLight);
    rig.notes->startEditing();
    keep(render(body, ThemeName::light, {272, 420}), "notes-editor-light.png");
    keep(render(body, ThemeName::dark, {272, 420}), "notes-editor-dark.png");
    ThemeController::shared().choose(ThemePref::light);
}

// A save conflict in the tile's own room (about 200 points tall in the panel): the editor keeps
// three lines of the user's text in view with the line typed on, beside the message, whose
// first line shows and whose every answer the box scrolls to whole; Save and Cancel, which would
// only meet the conflict again or say nothing, are not offered. Whichever answer is taken, the
// user's text stays until it is saved as a copy (on disk) or thrown away on purpose.
TEST(NotesDetailView, AConflictInTheTilesRealHeightShowsEveryAnswerAndKeepsTheUsersText) {
    enum class Answer { showTheirs, cancel };
    struct Case {
        int width, height;
        Answer answer;
    };
    const QString mine = QStringLiteral("# Plan\n\nmy words, ").repeated(1) + QStringLiteral("kept line\n").repeated(12);
    for (const Case c : {Case{272, 200, Answer::showTheirs}, Case{320, 190, Answer::cancel}, Case{240, 210, Answer::showTheirs}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << (c.answer == Answer::cancel ? ", Cancel" : ", Show theirs"));
        ViewRig rig;
        const QString path = rig.openPlan("# Plan\n\n- [ ] one");
        NoteDetail detail(*rig.notes);
        detail.resize(c.width, c.height);
        detail.show();
        rig.notes->startEditing();
        ASSERT_TRUE(detail.editor());
        detail.editor()->setPlainText(mine);
        rig.changedElsewhere(path, "# Plan\n\ntheirs");
        rig.notes->saveEdit();
        rig.settle();
        ASSERT_TRUE(detail.messageText());
        vetra::test::turnTheLoop();
        keep(render(detail, ThemeName::light, detail.size()),
             QStringLiteral("notes-conflict-real-%1x%2-light.png").arg(c.width).arg(c.height).toLatin1().constData());
        keep(render(detail, ThemeName::dark, detail.size()),
             QStringLiteral("notes-conflict-real-%1x%2-dark.png").arg(c.width).arg(c.height).toLatin1().constData());
        ThemeController::shared().choose(ThemePref::light);
        vetra::test::turnTheLoop();

        const QRect view(0, 0, c.width, c.height);
        // What is on screen of a widget: the part no scroller clips, inside the view.
        const auto shown = [&](QWidget* w) {
            const QRect part = w->visibleRegion().boundingRect();
            return QRect(w->mapTo(&detail, part.topLeft()), part.size()).intersected(view);
        };
        // The editor: three lines at least, with the line the caret is on.
        QTextEdit* editor = detail.editor();
        ASSERT_TRUE(editor && editor->isVisible());
        const QRect editorShown = shown(editor->viewport());
        EXPECT_GE(editorShown.height(), 3 * QFontMetricsF(editor->font()).lineSpacing())
            << "the editor shows " << editorShown.height() << " points of the user's text";
        const QRect caret(editor->viewport()->mapTo(&detail, editor->cursorRect().topLeft()), editor->cursorRect().size());
        EXPECT_TRUE(editorShown.contains(caret)) << "the line typed on is out of sight";
        // The message: its first line at least, and whole at its width.
        QLabel* label = nullptr;
        for (QLabel* l : detail.findChildren<QLabel*>())
            if (l->isVisible() && l->text() == *detail.messageText()) label = l;
        ASSERT_TRUE(label);
        EXPECT_GE(shown(label).height(), label->fontMetrics().lineSpacing()) << "the message's first line is cut";
        const QRect needs = label->fontMetrics().boundingRect(QRect(0, 0, label->width(), 10000), Qt::TextWordWrap,
                                                              label->text());
        EXPECT_GE(label->height(), needs.height()) << "the message's lines are cut";
        // Each answer, scrolled to, is whole inside the view and unsqueezed; nothing else is offered.
        auto* box = qobject_cast<QScrollArea*>(label->parentWidget()->parentWidget()->parentWidget());
        ASSERT_TRUE(box) << "the message is not in a scroller of its own";
        QStringList offered;
        for (QAbstractButton* b : detail.findChildren<QAbstractButton*>()) {
            if (!b->isVisibleTo(&detail) || b->text().isEmpty()) continue;
            offered << b->text();
            box->ensureWidgetVisible(b, 0, 0);
            EXPECT_EQ(shown(b).size(), b->size()) << b->text().toStdString() << " cannot be brought into view";
            EXPECT_GE(b->height(), b->sizeHint().height()) << b->text().toStdString() << " is squeezed";
        }
        EXPECT_EQ(offered, (QStringList{QStringLiteral("Show theirs"), QStringLiteral("Save mine as a copy")}));
        EXPECT_TRUE(detail.footTitles().isEmpty()) << detail.footTitles().join(u',').toStdString();

        if (c.answer == Answer::showTheirs) rig.notes->showTheirs();
        else rig.notes->stopEditing();
        rig.settle();
        EXPECT_FALSE(rig.notes->editing());
        ASSERT_TRUE(rig.notes->message()) << "the user's text went with the answer";
        EXPECT_EQ(rig.notes->message()->mine, std::optional<QString>(mine));
        EXPECT_EQ(detail.messageButtons().contains(QStringLiteral("Save mine as a copy")), true);
        EXPECT_EQ(detail.messageButtons().contains(QStringLiteral("Throw mine away")), true);
        if (c.answer == Answer::showTheirs) {
            EXPECT_EQ(rig.notes->open()->body, QStringLiteral("# Plan\n\ntheirs"));
        }
        // Saving it as a copy writes the user's text to disk.
        rig.notes->saveMineAsCopy();
        rig.settle();
        const QDir notesDir(rig.vault + QStringLiteral("/Vetra/Notes"));
        QStringList copies = notesDir.entryList(QDir::Files);
        copies.removeAll(QStringLiteral("plan.md"));
        ASSERT_EQ(copies.size(), 1) << "no copy beside the note";
        QFile f(notesDir.filePath(copies.first()));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(QString::fromUtf8(f.readAll()).contains(QStringLiteral("kept line\nkept line")));
        EXPECT_FALSE(rig.notes->message());
    }
}

// Throwing the kept text away is an answer of its own, and only it drops the text.
TEST(NotesDetailView, TheKeptTextGoesOnlyWhenThrownAway) {
    ViewRig rig;
    const QString path = rig.openPlan("# Plan\n\n- [ ] one");
    NoteDetail detail(*rig.notes);
    detail.resize(272, 200);
    detail.show();
    rig.notes->startEditing();
    detail.editor()->setPlainText(QStringLiteral("# Plan\n\nmine"));
    rig.changedElsewhere(path, "# Plan\n\ntheirs");
    rig.notes->saveEdit();
    rig.settle();
    rig.notes->showTheirs();
    rig.settle();
    // Editing again keeps the offer.
    rig.notes->startEditing();
    ASSERT_TRUE(rig.notes->message());
    EXPECT_EQ(rig.notes->message()->mine, std::optional<QString>(QStringLiteral("# Plan\n\nmine")));
    rig.notes->stopEditing();
    ASSERT_TRUE(rig.notes->message());
    rig.notes->throwMineAway();
    EXPECT_FALSE(rig.notes->message());
    EXPECT_EQ(QDir(rig.vault + QStringLiteral("/Vetra/Notes")).entryList(QDir::Files), QStringList{"plan.md"});
}

// Text put into the editor from outside it keeps the caret where the user had it: at the end
// when it was there (a note just opened for editing), else at its place.
TEST(NotesDetailView, ARefreshOfTheEditorsTextKeepsTheCaret) {
    struct Case {
        const char* name;
        int caret; // -1: at the end
        QString next;
        int expected; // -1: at the end of the new text
    };
    for (const Case& c : {Case{"at the end", -1, QStringLiteral("# Plan\n\none two"), -1},
                          Case{"in the middle", 3, QStringLiteral("# Plan\n\none two"), 3},
                          Case{"past a shorter text", 9, QStringLiteral("# P"), -1}}) {
        SCOPED_TRACE(c.name);
        ViewRig rig;
        const QString path = rig.openPlan("# Plan\n\none");
        NoteDetail detail(*rig.notes);
        detail.resize(272, 300);
        detail.show();
        rig.notes->startEditing();
        ASSERT_TRUE(detail.editor());
        EXPECT_EQ(detail.editor()->textCursor().position(), detail.editor()->toPlainText().size())
            << "the editor opens with the caret at the end";
        QTextCursor at = detail.editor()->textCursor();
        if (c.caret >= 0) at.setPosition(c.caret);
        else at.movePosition(QTextCursor::End);
        detail.editor()->setTextCursor(at);
        rig.notes->setEditorText(c.next);
        EXPECT_EQ(detail.editor()->toPlainText(), c.next);
        EXPECT_EQ(detail.editor()->textCursor().position(), c.expected < 0 ? int(c.next.size()) : c.expected);
    }
}
