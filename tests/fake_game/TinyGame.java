// The tiny "game" of the real-JVM launch test: the client jar's main class. It prints log4j XML
// events that name the server it was asked to join and its game folder, records that server in
// the quick-play file as the game does, and ends with 0.
package brisel;

import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;

public final class TinyGame {
    private static String after(String[] args, String name) {
        for (int i = 0; i + 1 < args.length; i++) {
            if (args[i].equals(name)) return args[i + 1];
        }
        return "";
    }

    private static void event(String level, String message) {
        System.out.println("<log4j:Event logger=\"brisel.TinyGame\" timestamp=\""
                + System.currentTimeMillis() + "\" level=\"" + level + "\" thread=\"main\">");
        System.out.println("  <log4j:Message><![CDATA[" + message + "]]></log4j:Message>");
        System.out.println("</log4j:Event>");
        System.out.println();
    }

    public static void main(String[] args) throws Exception {
        final String server = after(args, "--quickPlayMultiplayer");
        event("INFO", "join " + server);
        event("WARN", "gameDir " + after(args, "--gameDir") + " logging "
                + System.getProperty("log4j.configurationFile"));
        final String record = "[{\"type\":\"multiplayer\",\"id\":\"" + server + "\",\"name\":\"Tiny\"}]";
        Files.write(Paths.get(after(args, "--quickPlayPath")), record.getBytes(StandardCharsets.UTF_8));
        System.out.flush();
        System.exit(0);
    }
}
