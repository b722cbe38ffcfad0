#pragma once

// What every tool panel's controller shares: its hold on the open project's
// store, the slider gesture protocol and changes to the selected item that
// apply only while it is still of the kind the panel works on. Interface
// thread only.
//
// The gesture protocol: a press (pointer or key) on a slider takes a snapshot
// of the project unless one is held; every value change takes one if none is
// held and applies from that snapshot with `liveFrom`; the release, key release or focus loss ends
// the gesture with one `commitFrom`. A drag is one undo step, and so is each
// key press.

#include "editor_store.h"
#include "row_model.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace ruvo {

class EditingController;
class ImportController;

class PanelModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The base of the panel controllers")
    Q_PROPERTY(ruvo::EditingController* editing READ editing WRITE setEditing NOTIFY editingChanged)
    // The import, for the panels that bring files in.
    Q_PROPERTY(ruvo::ImportController* imports READ imports WRITE setImports NOTIFY importsChanged)
    // Whether the panel has what it works on; without it, only its message shows.
    Q_PROPERTY(bool hasSubject READ hasSubject NOTIFY changed)
  public:
    explicit PanelModel(QObject* parent = nullptr);
    ~PanelModel() override;

    EditingController* editing() const { return m_editing; }
    void setEditing(EditingController* editing);
    ImportController* imports() const { return m_imports; }
    void setImports(ImportController* imports);
    // For tests that drive a store without an editor screen.
    void setStore(EditorStore* store);
    EditorStore* store() const { return m_store; }

    virtual bool hasSubject() const;

    Q_INVOKABLE void beginGesture();
    Q_INVOKABLE void endGesture();

  signals:
    void editingChanged();
    void importsChanged();
    void changed();

  protected:
    enum class Apply { Edit, Live };
    // Whether the item, in the project it is found in, is one the panel takes.
    using Fits = std::function<bool(const Project&, const Item&)>;

    const Project* project() const;
    // The selected item, or null.
    const Item* selected() const;
    // The selected item when it fits, else null.
    const Item* subject() const;
    template <class T> const T* subjectAs() const {
        const Item* item = subject();
        return item ? std::get_if<T>(item) : nullptr;
    }
    virtual bool fits(const Project& project, const Item& item) const;

    // `rows` as a role model for the view, made at the first call into
    // `model` and filled again at every change of the panel; its roles are
    // the keys of the rows it is made with.
    RowModel* listed(RowModel*& model, std::function<QVariantList()> rows);

    // A change of the whole project, as one step or as a gesture's step.
    void apply(Apply how, const Change& change);
    // A change of the selected item, made only while the item it finds in
    // the project the change runs on still fits the panel.
    void changeSelected(Apply how, const std::function<void(Project&, Item&)>& change);
    template <class T> void changeSelectedAs(Apply how, const std::function<void(T&)>& change) {
        changeSelected(how, [&](Project&, Item& item) {
            if (auto* typed = std::get_if<T>(&item)) change(*typed);
        });
    }
    // A change of the project that starts from a copy of the selected item,
    // made only while that item still fits (for "apply to all").
    void changeFromSelected(const std::function<void(Project&, const Item&)>& change);

  private:
    EditingController* m_editing = nullptr;
    ImportController* m_imports = nullptr;
    EditorStore* m_store = nullptr;
    StoreSubscription m_subscription;
    std::optional<Snapshot> m_gesture;
};

// The kinds the panels tell apart.
// A media item whose asset exists and is not audio.
bool isVisualClip(const Project& project, const Item& item);
// A text item, or a media item whose asset is not audio (a missing asset counts).
bool isAnimatable(const Project& project, const Item& item);

} // namespace ruvo
