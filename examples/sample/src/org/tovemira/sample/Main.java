package org.tovemira.sample;

import java.awt.BorderLayout;
import java.awt.FlowLayout;
import java.awt.event.WindowAdapter;
import java.awt.event.WindowEvent;
import javax.swing.BorderFactory;
import javax.swing.JButton;
import javax.swing.JFrame;
import javax.swing.JLabel;
import javax.swing.JPanel;
import javax.swing.JSpinner;
import javax.swing.SpinnerNumberModel;
import javax.swing.SwingUtilities;
import javax.swing.Timer;

/**
 * The sample application packed into the sample launcher.
 *
 * <pre>
 * --selftest           print "sample ok" and the arguments, exit 0, open no window
 * --exit-code=N        the exit code used when the window is closed (default 0)
 * --close-after=S      close the window by itself after S seconds
 * </pre>
 */
public final class Main {
    static final String TITLE = "Tovemira Sample";

    private Main() {
    }

    public static void main(String[] args) {
        for (String arg : args) {
            if (arg.equals("--selftest")) {
                System.out.println(selfTestLine(args));
                System.exit(0);
            }
        }
        int exitCode = intOption(args, "--exit-code=", 0);
        int closeAfter = intOption(args, "--close-after=", 0);
        SwingUtilities.invokeLater(() -> showWindow(args, exitCode, closeAfter));
    }

    /** "sample ok" followed by each argument after one blank. */
    static String selfTestLine(String[] args) {
        StringBuilder line = new StringBuilder("sample ok");
        for (String arg : args) {
            line.append(' ').append(arg);
        }
        return line.toString();
    }

    /** The integer after the first argument that starts with prefix, or fallback. */
    static int intOption(String[] args, String prefix, int fallback) {
        for (String arg : args) {
            if (arg.startsWith(prefix)) {
                try {
                    return Integer.parseInt(arg.substring(prefix.length()).trim());
                } catch (NumberFormatException e) {
                    System.err.println("sample: ignoring " + arg);
                }
            }
        }
        return fallback;
    }

    private static void showWindow(String[] args, int exitCode, int closeAfter) {
        JFrame frame = new JFrame(TITLE);
        frame.setDefaultCloseOperation(JFrame.DO_NOTHING_ON_CLOSE);

        JLabel text = new JLabel("<html>Started by the Tovemira launcher.<br>"
                + "Arguments: " + (args.length == 0 ? "(none)" : String.join(" ", args))
                + "<br>Java " + System.getProperty("java.version") + "</html>");
        text.setBorder(BorderFactory.createEmptyBorder(12, 12, 12, 12));

        JSpinner code = new JSpinner(new SpinnerNumberModel(exitCode, 0, 255, 1));
        JButton quit = new JButton("Exit");
        quit.addActionListener(e -> System.exit((Integer) code.getValue()));

        JPanel buttons = new JPanel(new FlowLayout(FlowLayout.RIGHT));
        buttons.add(new JLabel("Exit code:"));
        buttons.add(code);
        buttons.add(quit);

        frame.getContentPane().add(text, BorderLayout.CENTER);
        frame.getContentPane().add(buttons, BorderLayout.SOUTH);
        frame.addWindowListener(new WindowAdapter() {
            @Override
            public void windowClosing(WindowEvent e) {
                System.exit((Integer) code.getValue());
            }
        });
        if (closeAfter > 0) {
            Timer timer = new Timer(closeAfter * 1000, e -> System.exit((Integer) code.getValue()));
            timer.setRepeats(false);
            timer.start();
        }
        frame.pack();
        frame.setLocationRelativeTo(null);
        frame.setVisible(true);
    }
}
