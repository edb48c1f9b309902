import java.util.Arrays;

/** The application of the real-runtime check: what it does is chosen by probe.mode. */
public final class Probe {
    public static void main(String[] args) throws Exception {
        String mode = System.getProperty("probe.mode", "return");
        if (mode.equals("throw"))
            throw new IllegalStateException("probe throws");
        System.out.println("probe main " + Arrays.toString(args) + " on " + Thread.currentThread().getName());
        if (mode.equals("exit"))
            System.exit(7);
        if (mode.equals("thread")) {
            Thread worker = new Thread(() -> {
                try {
                    Thread.sleep(500);
                } catch (InterruptedException e) {
                    return;
                }
                System.out.println("probe thread done");
            });
            worker.start();
        }
    }
}
