/*
 * Lets marked combo boxes and splitters answer accessibility queries through interfaces defined
 * here. The public functions install one factory with QAccessible and set a dynamic property on
 * the widget. When Qt later asks for an interface, the factory checks the class name and that
 * property, and returns nullptr for other objects so that the search goes on. The interfaces keep
 * no copy of the widget's state but read it at each call. Qt caches an interface once it is made,
 * which is why the mark has to come before the first query.
 */
#include "controls/accessible_views_widget.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QSplitter>

namespace orvane {

namespace {

// Marks on the objects that get the views below; Qt's own serve the others.
constexpr char NamedComboBox[] = "orvaneNamedComboBox";
constexpr char HiddenHandles[] = "orvaneHiddenSplitterHandles";

// A combo box as Qt shows it elsewhere than on Linux: its popup list (and its
// edit, when editable) as children, the popup as its action.
class TNamedComboBoxAccessible : public QAccessibleWidget {
  public:
    explicit TNamedComboBoxAccessible(QComboBox* box)
        : QAccessibleWidget(box, QAccessible::ComboBox) {}

    QComboBox* Box() const { return static_cast<QComboBox*>(widget()); }

    QString text(QAccessible::Text t) const override {
        switch (t) {
            case QAccessible::Name: {
                const QString name = Box()->accessibleName();
                return name.isEmpty() ? Box()->currentText() : name;
            }
            case QAccessible::Value:
                return Box()->currentText();
            default:
                return QAccessibleWidget::text(t);
        }
    }

    // The edit counts only while the box is editable. child() and indexOfChild() both go by this
    // count and must agree: index 0 is the popup's list, index 1 the edit.
    int childCount() const override { return Box()->isEditable() && Box()->lineEdit() ? 2 : 1; }

    QAccessibleInterface* child(int index) const override {
        if (index == 0) return QAccessible::queryAccessibleInterface(Box()->view());
        if (index == 1 && childCount() == 2)
            return QAccessible::queryAccessibleInterface(Box()->lineEdit());
        return nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child) return -1;
        if (child->object() == Box()->view()) return 0;
        if (childCount() == 2 && child->object() == Box()->lineEdit()) return 1;
        return -1;
    }

    QStringList actionNames() const override {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }

    // Both actions toggle the popup, so a second press closes the list that the first one opened.
    // Other actions go to the base class.
    void doAction(const QString& action) override {
        if (action != showMenuAction() && action != pressAction()) {
            QAccessibleWidget::doAction(action);
            return;
        }
        if (Box()->view()->isVisible())
            Box()->hidePopup();
        else
            Box()->showPopup();
    }
};

// A splitter whose children are its panes alone.
class TPanesOnlyAccessible : public QAccessibleWidget {
  public:
    explicit TPanesOnlyAccessible(QSplitter* splitter)
        : QAccessibleWidget(splitter, QAccessible::Splitter) {}

    QSplitter* Splitter() const { return static_cast<QSplitter*>(widget()); }

    int childCount() const override { return Splitter()->count(); }

    // QSplitter::widget() gives null for an index out of range, which is passed on as "no child".
    QAccessibleInterface* child(int index) const override {
        QWidget* pane = Splitter()->widget(index);
        return pane ? QAccessible::queryAccessibleInterface(pane) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child || !child->object() || !child->object()->isWidgetType()) return -1;
        return Splitter()->indexOf(static_cast<QWidget*>(child->object()));
    }

    // Pane rectangles and the point are both in screen coordinates. A point in the gap between two
    // panes lies in neither and gives nullptr.
    QAccessibleInterface* childAt(int x, int y) const override {
        for (int i = 0; i < childCount(); ++i) {
            QAccessibleInterface* pane = child(i);
            if (pane && pane->rect().contains(x, y)) return pane;
        }
        return nullptr;
    }
};

// Qt asks with the object's own class name first and then with those of its base classes, so a
// marked subclass of QComboBox or QSplitter can be matched here too.
QAccessibleInterface* AccessibleViewFactory(const QString& className, QObject* object) {
    if (!object) return nullptr;
    if (className == QLatin1String("QComboBox") && object->property(NamedComboBox).toBool())
        if (auto* box = qobject_cast<QComboBox*>(object)) return new TNamedComboBoxAccessible(box);
    if (className == QLatin1String("QSplitter") && object->property(HiddenHandles).toBool())
        if (auto* splitter = qobject_cast<QSplitter*>(object))
            return new TPanesOnlyAccessible(splitter);
    return nullptr;
}

void InstallFactory() {
    // The initializer of a local static runs once, on the first call; later calls pass straight
    // through.
    static const bool installed = [] {
        QAccessible::installFactory(&AccessibleViewFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

}  // namespace

void KeepComboBoxName(QComboBox* box) {
    InstallFactory();
    box->setProperty(NamedComboBox, true);
}

void HideSplitterHandles(QSplitter* splitter) {
    InstallFactory();
    splitter->setProperty(HiddenHandles, true);
}

}  // namespace orvane
