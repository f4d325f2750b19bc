#include "IslandFixture.h"
#include "VetraNative/Theme/Theme.h"

#include <gtest/gtest.h>
#include <functional>
#include <QDrag>
#include <QMimeData>
#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>

namespace vetra {
namespace {

// A shelf card whose files sit side by side, 40 points each, in the rectangle it is shown in.
struct RowShelfCard : IslandShelfCard {
    LayerPtr root = Layer::create();
    QRectF rect;
    int count = 0;
    LayerPtr layer() const override { return root; }
    void show(const Look&, const QList<ShelfPeekFile>& files, std::optional<int>, bool, const QRectF& in) override {
        rect = in;
        count = int(files.size());
    }
    void hide() override { count = 0; }
    std::optional<QRectF> frame(int index) const override {
        return QRectF(rect.left() + 40 * index, rect.top(), 40, rect.height());
    }
    std::optional<Hit> hit(QPointF p) const override {
        for (int i = 0; i < count; ++i)
            if (frame(i)->contains(p)) return Hit{Hit::Kind::file, i};
        if (rect.contains(p)) return Hit{Hit::Kind::open, 0};
        return std::nullopt;
    }
    double filesWidth(const QList<ShelfPeekFile>&, bool, double) const override { return 240; }
    QImage badge(int) const override { return {}; }
};

LiveSession busySession(const QString& id, LiveActivity activity = LiveActivity::thinking) {
    LiveSession s;
    s.id = id;
    s.activity = activity;
    s.color = SessionColors::all()[0];
    return s;
}

class IslandPointerTest : public IslandFixture {
protected:
    // The widget point of a view-space point.
    QPointF at(QPointF p) const { return {p.x(), view->height() - p.y()}; }
    // A right press and release given to a child widget at a point of the island, as the window
    // system hands it to the widget under the pointer.
    void rightClickAt(QWidget* child, QPointF widget) {
        const QPointF local = child->mapFrom(view.get(), widget.toPoint());
        const QPointF global = view->mapToGlobal(widget.toPoint());
        QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::RightButton, Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(child, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::RightButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(child, &release);
    }
    void click(QPointF widget, Qt::MouseButton button = Qt::LeftButton) {
        mouse(QEvent::MouseButtonPress, widget, button);
        mouse(QEvent::MouseButtonRelease, widget, button);
    }
};

TEST_F(IslandPointerTest, ClicksOnFacesTheMoreLabelAndThePillReachTheirHooks) {
    QList<LiveSession> many;
    for (int i = 0; i < 9; ++i)
        many << busySession(QString(QChar('A' + i)));
    view->setSessions(many);
    land();
    ASSERT_GT(view->faces().more(), 0);
    std::vector<IslandHover> wings;
    int more = 0, pill = 0;
    view->onWingClick = [&](IslandHover h) { wings.push_back(h); };
    view->onMoreFaces = [&] { ++more; };
    view->onPillClick = [&] { ++pill; };

    const QString first = view->faces().order().first();
    const QRectF face = view->faces().pets().value(first)->frame();
    const QList<WingIconSpan> spans = view->iconSpans();
    ASSERT_EQ(spans.size(), view->faces().order().size());
    EXPECT_EQ(spans.first(), (WingIconSpan{WingIcon::agent(first), {face.left() - 3, face.right() + 3}}));
    click(at(face.center()));
    EXPECT_EQ(wings, std::vector{IslandHover::over(WingIcon::agent(first))});

    // The "+N" label counts 4 points to either side.
    const QRectF label = view->faces().moreLabel()->frame();
    const double outward = label.center().x() > view->geometry().pill.left + view->geometry().pill.width() / 2 ? 1 : -1;
    const double edge = outward > 0 ? label.right() : label.left();
    click(at({edge + outward * 3, label.center().y()}));
    EXPECT_EQ(more, 1);
    EXPECT_EQ(pill, 0);
    click(at({edge + outward * 5, label.center().y()}));
    EXPECT_EQ(more, 1);
    EXPECT_EQ(pill, 1);
    EXPECT_EQ(wings.size(), 1u);
}

TEST_F(IslandPointerTest, RightClicksOpenTheFileMenuOrThePillMenu) {
    auto card = std::make_shared<RowShelfCard>();
    view->setShelfCard(card);
    std::vector<std::pair<int, QPoint>> fileMenus;
    std::vector<QPoint> pillMenus;
    view->onShelfMenu = [&](int i, QPoint p) { fileMenus.emplace_back(i, p); };
    view->onPillMenu = [&](QPoint p) { pillMenus.push_back(p); };
    const QPointF onPill = at({view->geometry().pill.left + 20, view->geometry().height - 10});
    click(onPill, Qt::RightButton);
    ASSERT_EQ(pillMenus.size(), 1u);
    EXPECT_EQ(pillMenus[0], view->mapToGlobal(onPill.toPoint()));

    const QList<ShelfPeekFile> files{{"1", "a.txt", QUrl::fromLocalFile("/tmp/a.txt")},
                                     {"2", "b.txt", QUrl::fromLocalFile("/tmp/b.txt")}};
    view->setShelfPeek(IslandShelfCard::Look::files(), files, std::nullopt, false);
    view->to(IslandMode::peek, true);
    click(at(card->frame(1)->center()), Qt::RightButton);
    ASSERT_EQ(fileMenus.size(), 1u);
    EXPECT_EQ(fileMenus[0].first, 1);
    EXPECT_EQ(pillMenus.size(), 1u);

    // Hovering opens the panel first: where the pill stood, the open panel's top still gives
    // the pill's menu, over the panel's own controls too.
    view->to(IslandMode::expanded, true);
    auto* control = new QPushButton(QStringLiteral("bar"));
    view->setContent(control);
    control->setGeometry(0, 0, control->parentWidget()->width(), control->parentWidget()->height());
    control->show();
    const QPointF top(view->geometry().pill.mid(), view->geometry().pill.height / 2);
    const QPointF below(view->geometry().pill.mid(), view->geometry().pill.height + 40);
    ASSERT_EQ(view->childAt(top.toPoint()), control);
    rightClickAt(control, top);
    ASSERT_EQ(pillMenus.size(), 2u) << "the open panel's top opens the pill's menu";
    EXPECT_EQ(pillMenus[1], view->mapToGlobal(top.toPoint()));
    rightClickAt(control, below);
    EXPECT_EQ(pillMenus.size(), 2u) << "further down the open panel handles its own right clicks";
    EXPECT_EQ(fileMenus.size(), 1u);
    view->setContent(nullptr);
    delete control;
}

TEST_F(IslandPointerTest, DraggingAHeldFileOutStartsACopyDragPastThreePoints) {
    auto card = std::make_shared<RowShelfCard>();
    view->setShelfCard(card);
    const QList<ShelfPeekFile> files{{"1", "a.txt", QUrl::fromLocalFile("/tmp/a.txt")},
                                     {"2", "b.txt", std::nullopt}};
    view->setShelfPeek(IslandShelfCard::Look::files(), files, std::nullopt, false);
    view->to(IslandMode::peek, true);
    std::vector<QList<QUrl>> drags;
    view->runDrag = [&](QDrag* drag) {
        drags.push_back(drag->mimeData()->urls());
        EXPECT_EQ(drag->source(), view.get());
    };
    auto drag = [&](int index, double by) {
        const QPointF start = at(card->frame(index)->center());
        mouse(QEvent::MouseButtonPress, start);
        QMouseEvent move(QEvent::MouseMove, start + QPointF(by, 0), view->mapToGlobal(start + QPointF(by, 0)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.get(), &move);
        mouse(QEvent::MouseButtonRelease, start + QPointF(by, 0));
    };
    drag(0, 3);
    EXPECT_TRUE(drags.empty()) << "3 points is still a click";
    drag(0, 3.1);
    ASSERT_EQ(drags.size(), 1u);
    EXPECT_EQ(drags[0], QList<QUrl>{QUrl::fromLocalFile("/tmp/a.txt")});
    drag(1, 10);
    EXPECT_EQ(drags.size(), 1u) << "a file without a URL cannot leave";
}

TEST_F(IslandPointerTest, AnAgentsIconPeekHidesTheAgentOrOpensTheItem) {
    view->setSessions({busySession("a", LiveActivity::waiting)});
    land();
    const auto line = view->iconLine(WingIcon::agent("a"));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->tone, NoticeGlow::Tone::needsYou());
    EXPECT_EQ(line->icon, WingIcon::agent("a"));
    view->setPeek(*line);
    view->to(IslandMode::peek, false);
    land();
    ASSERT_TRUE(view->chip().hideButton());
    EXPECT_FALSE(view->chip().hideButton()->hidden());
    EXPECT_FALSE(view->chip().button()->hidden());
    EXPECT_FALSE(view->glow().tone()) << "an icon peek carries no glow";
    EXPECT_LT(view->chip().hideButton()->frame().right(), view->chip().button()->frame().left());

    std::vector<QString> hidden;
    std::vector<IslandHover> wings;
    view->onHideAgent = [&](const QString& id) { hidden.push_back(id); };
    view->onWingClick = [&](IslandHover h) { wings.push_back(h); };
    const QRectF hide = view->chip().hideButton()->frame();
    click(at({hide.left() - 2, hide.center().y()}));
    EXPECT_EQ(hidden, std::vector<QString>{"a"});
    EXPECT_TRUE(wings.empty());
    click(at(view->chip().button()->frame().center()));
    EXPECT_EQ(wings, std::vector{IslandHover::over(WingIcon::agent("a"))});
    EXPECT_EQ(hidden.size(), 1u);

    view->to(IslandMode::collapsed, false);
    EXPECT_FALSE(view->chip().iconPeek()) << "leaving peek ends the icon peek";
}

// A click taken by an icon peek's chip or a bubble label presses the whole card in a
// little about its middle and lets it spring back.
TEST_F(IslandPointerTest, ClickedChipsAndLabelsGiveAPressBounceAboutTheirMiddle) {
    view->setSessions({busySession("a")});
    land();
    view->setPeek(*view->iconLine(WingIcon::agent("a")));
    view->to(IslandMode::peek, false);
    land();
    int clicks = 0;
    view->onWingClick = [&](IslandHover) { ++clicks; };
    view->onBubbleItem = [&](PillFit::Bubble, std::optional<QString>) { ++clicks; };
    const double H = view->geometry().height;
    const Shape peek = view->geometry().peek;
    const QRectF chipCard(peek.left, H - peek.height, peek.width(), peek.height - NotchLayout::pillHeight());

    struct Case {
        const char* name;
        std::function<LayerPtr()> layer;
        std::function<QRectF()> card; // the card in the layer's own coordinates (y up)
        std::function<QPointF()> clickAt; // view space
    };
    const Case cases[] = {
        {"icon peek chip", [&] { return view->stage().chipLayer(); },
         [&] { return QRectF(peek.left, H - peek.height, peek.width(), peek.height); },
         [&] { return QPointF(chipCard.left() + 12, chipCard.top() + 8); }},
        {"bubble label", [&] { return view->label().back(); },
         [&] { return view->label().back()->bounds(); },
         [&] { return view->label().on()->rect.center() - QPointF(view->label().on()->rect.width() / 4, 0); }},
    };
    for (const Case& c : cases) {
        if (std::string(c.name) == "bubble label") {
            view->to(IslandMode::collapsed, false);
            land();
            view->showLabel(QRectF(view->geometry().pill.right + 8, H - 24, 24, 24), PillFit::Bubble::agents,
                            WingIcon::agent("a"));
            step(0.3);
        }
        const int before = clicks;
        click(at(c.clickAt()));
        ASSERT_EQ(clicks, before + 1) << c.name;
        const LayerPtr layer = c.layer();
        ASSERT_TRUE(layer->animation("press")) << c.name;
        // At the deepest point (0.35 of 0.22 s) the card is 97 % of its size about its middle.
        step(0.35 * 0.22);
        const Transform shown = std::get<Transform>(layer->presentationValue("transform"));
        const QRectF b = layer->bounds();
        const QPointF anchor(layer->anchorPoint().x() * b.width(), layer->anchorPoint().y() * b.height());
        auto mapped = [&](QPointF p) { return shown.map(p - anchor) + anchor; };
        const QRectF card = c.card();
        const QPointF mid = card.center(), corner = card.topLeft();
        EXPECT_NEAR(mapped(mid).x(), mid.x(), 1e-6) << c.name;
        EXPECT_NEAR(mapped(mid).y(), mid.y(), 1e-6) << c.name;
        EXPECT_NEAR(mapped(corner).x(), mid.x() + 0.97 * (corner.x() - mid.x()), 1e-6) << c.name;
        EXPECT_NEAR(mapped(corner).y(), mid.y() + 0.97 * (corner.y() - mid.y()), 1e-6) << c.name;
        step(0.2);
        EXPECT_FALSE(layer->animation("press")) << c.name << ": it springs back and ends";
    }
}

TEST_F(IslandPointerTest, IconLinesDescribeWhatIsThereAndNothingThatIsGone) {
    EXPECT_FALSE(view->iconLine(WingIcon::agent("gone")));
    EXPECT_FALSE(view->iconLine(WingIcon::live()));
    auto music = view->iconLine(WingIcon::music());
    ASSERT_TRUE(music);
    EXPECT_EQ(music->title, "Music");
    EXPECT_EQ(music->sub, "Paused");
    EXPECT_EQ(music->symbol, "music.note");
    view->nowPlaying = [] { return std::optional(MusicCard{"Song", "Band", {}, true}); };
    view->setMusic(true, {});
    music = view->iconLine(WingIcon::music());
    EXPECT_EQ(std::pair(music->title, music->sub), std::pair(QString("Song"), QString("Band")));

    struct Case {
        IslandLive::Kind kind;
        std::optional<QString> symbol;
        std::optional<AppRef> app;
    } cases[] = {
        {IslandLive::Kind::ringing, "bell", std::nullopt},
        {IslandLive::Kind::call, "phone.fill", std::nullopt},
        {IslandLive::Kind::meeting, std::nullopt, AppRef::calendar},
        {IslandLive::Kind::timer, "timer", std::nullopt},
        {IslandLive::Kind::stopwatch, "stopwatch", std::nullopt},
    };
    for (const Case& c : cases) {
        view->setLive(LiveLine{c.kind, "4:12", 0.5, 0, {}, false, false, std::nullopt, QString("Standup")});
        const auto line = view->iconLine(WingIcon::live());
        ASSERT_TRUE(line) << int(c.kind);
        EXPECT_EQ(line->symbol, c.symbol) << int(c.kind);
        EXPECT_EQ(line->app, c.app) << int(c.kind);
        EXPECT_EQ(std::pair(line->title, line->sub), WingIcons::liveWords(c.kind, "4:12", QString("Standup")));
    }
}

TEST_F(IslandPointerTest, TheBubbleLabelHangsBelowItsItemInsideTheViewAndTakesClicks) {
    view->setSessions({busySession("a")});
    const double W = view->geometry().width, H = view->geometry().height;
    const QRectF bubble(view->geometry().pill.right + 8, H - 24, 24, 24);
    view->showLabel(bubble, PillFit::Bubble::agents, WingIcon::agent("gone"));
    EXPECT_FALSE(view->label().on()) << "an item that is gone has no label";

    view->showLabel(bubble, PillFit::Bubble::agents, WingIcon::agent("a"));
    ASSERT_TRUE(view->label().on());
    const QRectF r = view->label().on()->rect;
    EXPECT_EQ(r.height(), 64.5);
    EXPECT_EQ(r.bottom(), bubble.top() - 6) << "6 points below the item (y up)";
    EXPECT_NEAR(r.center().x(), bubble.center().x(), 0.5);
    EXPECT_LE(r.width(), 360);
    EXPECT_EQ(view->label().on()->agent, "a");
    EXPECT_FALSE(view->label().hideButton()->hidden());

    // Near the left edge it is pushed in to 8 points; never wider than the view allows.
    view->showLabel(QRectF(20, H - 24, 24, 24), PillFit::Bubble::music, WingIcon::music());
    EXPECT_EQ(view->label().on()->rect.left(), 8);
    EXPECT_TRUE(view->label().hideButton()->hidden()) << "only agents can be hidden";
    EXPECT_EQ(view->label().title()->string(), "Music");
    EXPECT_EQ(view->label().sub()->string(), "Paused");
    EXPECT_LE(view->label().on()->rect.right(), W - 8);

    std::vector<QString> hidden;
    std::vector<std::pair<PillFit::Bubble, std::optional<QString>>> items;
    view->onHideAgent = [&](const QString& id) { hidden.push_back(id); };
    view->onBubbleItem = [&](PillFit::Bubble k, std::optional<QString> id) { items.emplace_back(k, id); };
    view->showLabel(bubble, PillFit::Bubble::agents, WingIcon::agent("a"));
    const QPointF origin = view->label().on()->rect.topLeft();
    const QRectF button = view->label().button()->frame().translated(origin);
    click(at(button.center()));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0], std::pair(PillFit::Bubble::agents, std::optional<QString>("a")));
    const QRectF hide = view->label().hideButton()->frame().translated(origin);
    click(at({hide.left() - 2, hide.center().y()}));
    EXPECT_EQ(hidden, std::vector<QString>{"a"});
    EXPECT_FALSE(view->label().on()) << "hiding the agent takes its label away";
    EXPECT_EQ(items.size(), 1u);
}

struct PlainMascot : IslandMascot {
    LayerPtr face = Layer::create();
    LayerPtr layer() const override { return face; }
    void show(Mood, bool) override {}
};

TEST_F(IslandPointerTest, TheMascotStepsAsideForPeeksAndTheHandPointsAtLabels) {
    auto mascot = std::make_shared<PlainMascot>();
    view->setMascot(mascot);
    view->setPeek({QStringLiteral("Build done")});
    view->to(IslandMode::peek, false);
    EXPECT_EQ(mascot->face->opacity(), 0);
    EXPECT_TRUE(mascot->face->animation("show"));
    land();
    view->to(IslandMode::collapsed, false);
    EXPECT_EQ(mascot->face->opacity(), 1);
    land();

    view->setSessions({busySession("a")});
    const double H = view->geometry().height;
    view->showLabel(QRectF(view->geometry().pill.right + 8, H - 24, 24, 24), PillFit::Bubble::agents,
                    WingIcon::agent("a"));
    mouse(QEvent::MouseMove, at(view->label().on()->rect.center()));
    EXPECT_EQ(view->cursor().shape(), Qt::PointingHandCursor);
    mouse(QEvent::MouseMove, at({20, H - 200}));
    EXPECT_EQ(view->cursor().shape(), Qt::ArrowCursor);
}

// The genie skin pinches the top of the outline while it moves and lands on the plain shape.
TEST_F(IslandPointerTest, TheGenieSkinPinchesTheOutlineMidMorph) {
    const Skin was = Theme::skin();
    Theme::setSkin(Skin::aqua);
    view->themeChanged();
    EXPECT_TRUE(view->stage().genieMask()->maskOwner()) << "the genie outline masks the stage";
    const IslandGeometry& g = view->geometry();
    const double w = g.panel.width(), neck = g.pill.width();
    auto topWidth = [](const QPainterPath& path) { return path.elementAt(1).x - path.elementAt(0).x; };
    EXPECT_NEAR(topWidth(view->genieOutline(g.panel, 0.5)), w - 0.6 * (w - neck), 1e-9);
    EXPECT_NEAR(topWidth(view->genieOutline(g.panel, 0)), w, 1e-9);
    EXPECT_NEAR(topWidth(view->genieOutline(g.panel, 1)), w, 1e-9);
    EXPECT_EQ(view->genieOutline(g.panel, 0.5).elementCount(), view->genieOutline(g.pill, 0).elementCount());

    view->to(IslandMode::expanded, false);
    const auto path = [&] { return std::get<QPainterPath>(view->stage().genieMask()->presentationValue("path")); };
    step(0.1);
    const QRectF box = path().boundingRect();
    const double mid = view->geometry().height - box.height() / 2;
    EXPECT_LT(topWidth(path()), box.width() - 1) << "pinched at the top";
    EXPECT_TRUE(path().contains(QPointF(box.center().x(), mid)));
    land();
    EXPECT_FALSE(view->stage().genieMask()->animation("path"));
    EXPECT_NEAR(path().boundingRect().width(), w, 1e-6) << "lands on the plain outline";
    Theme::setSkin(was);
    view->themeChanged();
    EXPECT_FALSE(view->stage().genieMask()->maskOwner());
}

} // namespace
} // namespace vetra
