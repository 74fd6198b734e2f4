// Two panes and the bar between them that the user drags; the panes move when the button is let go.
#pragma once

#include "vyl/vy_panel.h"

class VySplitterPanel : public VyPanel {
public:
    VySplitterPanel(int barWidth, int firstMinimum, int secondMinimum);

    bool CreatedInternal() override;

    // The along axis is the one the bar moves on.
    virtual LPCSTR GetSizeCursor() const = 0;
    virtual int GetCoordinate(LPARAM mousePosition) const = 0;
    virtual RECT MakeRectangle(int alongStart, int alongEnd, int acrossStart, int acrossEnd) const = 0;
    virtual int GetAcrossLength() const = 0;
    virtual int GetAlongLength() const = 0;

    int GetBarWidth() const { return barWidth_; }
    int GetFirstMinimum() const { return firstMinimum_; }
    int GetSecondMinimum() const { return secondMinimum_; }
    void SetFirstPane(VyWindow* pane) { firstPane_ = pane; }
    VyWindow* GetFirstPane() const { return firstPane_; }
    void SetSecondPane(VyWindow* pane) { secondPane_ = pane; }
    VyWindow* GetSecondPane() const { return secondPane_; }
    // Not clamped; the panes move at the next WM_SIZE.
    void SetSplitterPosition(int position) { position_ = position; }
    int GetSplitterPosition() const { return position_; }
    // At least the first minimum, at most what leaves the second minimum; the upper bound wins.
    int ClampPosition(int position) const;

protected:
    void RegisterHandlers();
    // Inverts the bar's pixels: drawing it twice restores the screen.
    void DrawBar() const;

private:
    int barWidth_;
    int firstMinimum_;
    int secondMinimum_;
    VyWindow* firstPane_;
    VyWindow* secondPane_;
    int position_;
};

// Panes side by side, the bar moving left and right.
class VyVirticalSplitterPanel : public VySplitterPanel {
public:
    VyVirticalSplitterPanel(int barWidth, int firstMinimum, int secondMinimum);
    LPCSTR GetSizeCursor() const override { return IDC_SIZEWE; }
    int GetCoordinate(LPARAM mousePosition) const override { return SignedLowWord(mousePosition); }
    RECT MakeRectangle(int alongStart, int alongEnd, int acrossStart, int acrossEnd) const override
    {
        return {alongStart, acrossStart, alongEnd, acrossEnd};
    }
    int GetAcrossLength() const override { return GetHeight(); }
    int GetAlongLength() const override { return GetWidth(); }
};

// Panes one above the other, the bar moving up and down.
class VyHorizontalSplitterPanel : public VySplitterPanel {
public:
    VyHorizontalSplitterPanel(int barWidth, int firstMinimum, int secondMinimum);
    LPCSTR GetSizeCursor() const override { return IDC_SIZENS; }
    int GetCoordinate(LPARAM mousePosition) const override { return SignedHighWord(mousePosition); }
    RECT MakeRectangle(int alongStart, int alongEnd, int acrossStart, int acrossEnd) const override
    {
        return {acrossStart, alongStart, acrossEnd, alongEnd};
    }
    int GetAcrossLength() const override { return GetWidth(); }
    int GetAlongLength() const override { return GetHeight(); }
};
