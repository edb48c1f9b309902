#!/usr/bin/env python3
"""Writes the sources of a Swing application of some size: PANELS panel
classes (each with its own table model, cell renderer and action listener:
three classes a panel), a main class that opens a window with a menu bar,
a tool bar, a tabbed pane of those panels (table, tree, list, combo box,
spinner, text area, slider, progress bar, check boxes, radio buttons) and a
status line, and closes it as soon as it is open (System.exit(0) from the
windowOpened event, so that the runtime's exit processing runs), printing
"opened" on standard output first: a benchmark times the window by it.

    generate.py OUTDIR [PANELS]      (default 12 panels: 38 classes)

Then: javac -d OUTDIR/classes OUTDIR/src/bench/*.java and
jar cfe app.jar bench.BenchApp -C OUTDIR/classes .
"""
import os
import sys

out = sys.argv[1]
panels = int(sys.argv[2]) if len(sys.argv) > 2 else 12
src = os.path.join(out, "src", "bench")
os.makedirs(src, exist_ok=True)

PANEL = """package bench;

import java.awt.*;
import java.awt.event.*;
import javax.swing.*;
import javax.swing.table.*;
import javax.swing.tree.*;

final class Panel{n} extends JPanel {{
    static final class Model extends AbstractTableModel {{
        private final String[] columns = {{"Name", "Value {n}", "Done"}};
        public int getRowCount() {{ return 40 + {n}; }}
        public int getColumnCount() {{ return columns.length; }}
        public String getColumnName(int c) {{ return columns[c]; }}
        public Class<?> getColumnClass(int c) {{ return c == 2 ? Boolean.class : c == 1 ? Integer.class : String.class; }}
        public Object getValueAt(int r, int c) {{
            return c == 0 ? "row " + r : c == 1 ? Integer.valueOf(r * {n}) : Boolean.valueOf(r % 2 == 0);
        }}
    }}

    static final class Renderer extends DefaultTableCellRenderer {{
        public Component getTableCellRendererComponent(JTable t, Object v, boolean s, boolean f, int r, int c) {{
            Component comp = super.getTableCellRendererComponent(t, v, s, f, r, c);
            if (!s) comp.setBackground(r % 2 == 0 ? Color.WHITE : new Color(0xEE, 0xEE, 0xF{h}));
            return comp;
        }}
    }}

    static final class Action implements ActionListener {{
        private final JLabel label;
        Action(JLabel label) {{ this.label = label; }}
        public void actionPerformed(ActionEvent e) {{ label.setText("pressed " + e.getActionCommand() + " on {n}"); }}
    }}

    Panel{n}() {{
        super(new BorderLayout(4, 4));
        JTable table = new JTable(new Model());
        table.setDefaultRenderer(String.class, new Renderer());
        table.setAutoCreateRowSorter(true);
        DefaultMutableTreeNode root = new DefaultMutableTreeNode("root {n}");
        for (int i = 0; i < 5; i++) {{
            DefaultMutableTreeNode child = new DefaultMutableTreeNode("node " + i);
            for (int j = 0; j < 3; j++) child.add(new DefaultMutableTreeNode("leaf " + i + "." + j));
            root.add(child);
        }}
        JTree tree = new JTree(root);
        JSplitPane split = new JSplitPane(JSplitPane.HORIZONTAL_SPLIT, new JScrollPane(tree), new JScrollPane(table));
        add(split, BorderLayout.CENTER);
        JPanel form = new JPanel(new GridBagLayout());
        GridBagConstraints g = new GridBagConstraints();
        g.insets = new Insets(2, 2, 2, 2);
        g.anchor = GridBagConstraints.WEST;
        JLabel label = new JLabel("panel {n}");
        form.add(label, g);
        form.add(new JComboBox<>(new String[] {{"one", "two", "three"}}), g);
        form.add(new JSpinner(new SpinnerNumberModel({n}, 0, 100, 1)), g);
        JButton button = new JButton("Press {n}");
        button.addActionListener(new Action(label));
        form.add(button, g);
        g.gridy = 1;
        form.add(new JCheckBox("check {n}", true), g);
        ButtonGroup group = new ButtonGroup();
        JRadioButton a = new JRadioButton("a", true), b = new JRadioButton("b");
        group.add(a);
        group.add(b);
        form.add(a, g);
        form.add(b, g);
        form.add(new JSlider(0, 100, {n}), g);
        form.add(new JProgressBar(0, 100), g);
        form.add(new JTextField("text {n}", 12), g);
        form.add(new JList<>(new String[] {{"x", "y", "z"}}), g);
        add(form, BorderLayout.NORTH);
        add(new JScrollPane(new JTextArea("notes for panel {n}\\n", 4, 40)), BorderLayout.SOUTH);
    }}
}}
"""

MAIN = """package bench;

import java.awt.*;
import java.awt.event.*;
import javax.swing.*;

public final class BenchApp {{
    public static void main(String[] args) {{
        SwingUtilities.invokeLater(BenchApp::open);
    }}

    static void open() {{
        JFrame frame = new JFrame("Bench App");
        frame.setDefaultCloseOperation(WindowConstants.DISPOSE_ON_CLOSE);
        JMenuBar bar = new JMenuBar();
        for (String name : new String[] {{"File", "Edit", "View", "Help"}}) {{
            JMenu menu = new JMenu(name);
            menu.add(new JMenuItem(name + " item"));
            menu.addSeparator();
            menu.add(new JCheckBoxMenuItem(name + " check"));
            bar.add(menu);
        }}
        frame.setJMenuBar(bar);
        JToolBar tools = new JToolBar();
        tools.add(new JButton("New"));
        tools.add(new JToggleButton("Bold"));
        JTabbedPane tabs = new JTabbedPane();
{tabs}
        frame.getContentPane().add(tools, BorderLayout.NORTH);
        frame.getContentPane().add(tabs, BorderLayout.CENTER);
        frame.getContentPane().add(new JLabel("ready"), BorderLayout.SOUTH);
        frame.addWindowListener(new WindowAdapter() {{
            public void windowOpened(WindowEvent e) {{
                System.out.println("opened");
                System.out.flush();
                SwingUtilities.invokeLater(() -> System.exit(0));
            }}
        }});
        frame.pack();
        frame.setVisible(true);
    }}
}}
"""

for n in range(panels):
    with open(os.path.join(src, "Panel%d.java" % n), "w") as f:
        f.write(PANEL.format(n=n, h="%X" % (n % 16)))
tabs = "\n".join('        tabs.addTab("Tab %d", new Panel%d());' % (n, n) for n in range(panels))
with open(os.path.join(src, "BenchApp.java"), "w") as f:
    f.write(MAIN.format(tabs=tabs))
